#pragma once

// What an HFS+ reader found, so that each scan can act on it in its place: go on past
// corrupt data (a node that fails its tests, a number out of bounds, a link to no node),
// apply its own rule for a failed read, or end on a stop request.
enum class HfsReadResult { Ok, Corrupt, ReadFailed, Stopped };
