/*
 * Measures how deep a property list nests, and for binary lists how many nodes it expands to,
 * without recursion and without building the list. Binary bytes are first bounded by BinaryLayout,
 * then walked over an explicit stack, where a finished container passes its totals to its parent.
 * XML bytes are scanned tag by tag with a depth counter. Both paths stop at the first problem and
 * return its text; an empty string means the walk reached the end.
 */
#include "PlistShapeCheck.h"

#include <plist/plist.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

const char kDamagedBinary[] = "damaged binary property list";

// Reads a big-endian number; with a width of at most 8 nothing is shifted out.
uint64_t readUInt(const uint8_t* p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = v << 8 | p[i];
    return v;
}

std::string tooDeep(size_t maxDepth)
{
    return "property list nested deeper than " + std::to_string(maxDepth) + " levels";
}

// The references of one binary object, when it is a container.
struct Refs {
    size_t position = 0;
    uint64_t count = 0;
};

enum class Kind { Damaged, Scalar, Container };

// The layout of a binary list, with every field bounded against the buffer.
class BinaryLayout {
public:
    BinaryLayout(const uint8_t* bytes, size_t length) : bytes_(bytes)
    {
        // A shorter buffer has no room for header and trailer, so valid_ stays false and the
        // subtraction below cannot wrap.
        if (length < kHeaderSize + kTrailerSize)
            return;
        const uint8_t* trailer = bytes + length - kTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = readUInt(trailer + 8, 8);
        top_ = readUInt(trailer + 16, 8);
        table_ = readUInt(trailer + 24, 8);
        size_t tableEnd = length - kTrailerSize;
        // The order matters: offsetSize_ is known to be nonzero before it divides, and table_ to
        // be within tableEnd before the subtraction. Dividing the room, not multiplying count_,
        // keeps a huge count_ from overflowing. It also ties count_ to the buffer length, which
        // bounds the vectors that checkBinary allocates.
        valid_ = offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && table_ >= kHeaderSize
            && table_ <= tableEnd && count_ > 0 && count_ <= (tableEnd - table_) / offsetSize_ && top_ < count_;
    }

    bool valid() const { return valid_; }
    uint64_t count() const { return count_; }
    uint64_t top() const { return top_; }
    unsigned refSize() const { return refSize_; }
    uint64_t ref(size_t position) const { return readUInt(bytes_ + position, refSize_); }

    // Needs a valid layout and object < count(), since the offset table is read without a further
    // check. refs is filled in when the result is Container.
    Kind refsOf(uint64_t object, Refs& refs) const
    {
        uint64_t offset = readUInt(bytes_ + table_ + object * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= table_)
            return Kind::Damaged;
        uint8_t marker = bytes_[offset];
        uint8_t type = marker >> 4;
        bool isDict = type == 0xD;
        if (type != 0xA && type != 0xC && !isDict)
            return Kind::Scalar;
        uint64_t count = marker & 0xF;
        size_t position = offset + 1;
        // A low nibble of 0xF means the count follows as an integer object, whose own low nibble n
        // gives a width of 2^n bytes, here up to 8. For example D F, 11, 01 00 is a dictionary of
        // 256 pairs, so 512 references.
        if (count == 0xF) {
            if (position >= table_ || bytes_[position] >> 4 != 1 || (bytes_[position] & 0xF) > 3)
                return Kind::Damaged;
            unsigned width = 1u << (bytes_[position] & 0xF);
            // One marker byte and width bytes must fit before the table, hence >= and not >.
            if (width >= table_ - position)
                return Kind::Damaged;
            count = readUInt(bytes_ + position + 1, width);
            position += 1 + width;
        }
        // Comparing with the room left, halved for dictionaries, bounds count before it is doubled
        // below, so the doubling cannot overflow.
        uint64_t room = (table_ - position) / refSize_;
        if (count > (isDict ? room / 2 : room))
            return Kind::Damaged;
        refs.position = position;
        // A dictionary stores its key references and then its value references, so one run of
        // twice the count covers both.
        refs.count = isDict ? count * 2 : count;
        return Kind::Container;
    }

private:
    const uint8_t* bytes_;
    bool valid_ = false;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    uint64_t count_ = 0;
    uint64_t top_ = 0;
    uint64_t table_ = 0;
};

} // namespace

std::string PlistShapeCheck::check(const uint8_t* bytes, size_t length, size_t maxDepth)
{
    // libplist takes a 32-bit length, and the cast below would silently cut a longer one.
    if (length > UINT32_MAX)
        return "property list too large";
    if (plist_is_binary(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length)))
        return checkBinary(bytes, length, maxDepth);
    return checkXML(bytes, length, maxDepth);
}

// A depth-first walk with its own stack, each object visited once: the node count and depth
// an object expands to are kept, so a shared container costs nothing to meet again.
std::string PlistShapeCheck::checkBinary(const uint8_t* bytes, size_t length, size_t maxDepth)
{
    BinaryLayout layout(bytes, length);
    if (!layout.valid())
        return kDamagedBinary;

    // An object goes from Unseen to Open while it is on the stack, then to Done; scalars skip
    // Open. nodes and depth are meaningful once it is Done.
    enum : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(layout.count(), Unseen);
    std::vector<uint64_t> nodes(layout.count(), 0);
    std::vector<size_t> depth(layout.count(), 0);
    struct Frame {
        uint64_t object;
        Refs refs;
        uint64_t nodes;
        size_t depth;
    };
    std::vector<Frame> stack;
    const uint64_t maxNodes = length;

    // Adds a finished child to the innermost open container.
    auto addChild = [&](uint64_t childNodes, size_t childDepth) -> std::string {
        Frame& f = stack.back();
        // Two references to the same child add its nodes twice, as libplist's copies would. A
        // scalar is 1 node, a container naming it twice 3, the next such container 7, then 15.
        // Both summands stay within maxNodes, so the sum cannot overflow before the test.
        f.nodes += childNodes;
        f.depth = std::max(f.depth, childDepth + 1);
        if (f.nodes > maxNodes)
            return "binary property list expands far beyond its size (shared containers)";
        // A finished child may be met again deeper than at first, so its stored depth is added to
        // the containers around it. With 60 containers open and a child 41 deep, f.depth is 42 and
        // 59 + 42 = 101 exceeds a limit of 100.
        if (stack.size() - 1 + f.depth > maxDepth)
            return tooDeep(maxDepth);
        return {};
    };
    // Opens a container on the stack, or finishes a scalar at once.
    auto enter = [&](uint64_t object) -> std::string {
        Refs refs;
        switch (layout.refsOf(object, refs)) {
        case Kind::Damaged:
            return kDamagedBinary;
        case Kind::Scalar:
            state[object] = Done;
            nodes[object] = 1;
            // A root that is itself a scalar has no parent, and addChild would read the top of an
            // empty stack.
            return stack.empty() ? std::string() : addChild(1, 0);
        case Kind::Container:
            break;
        }
        if (stack.size() >= maxDepth)
            return tooDeep(maxDepth);
        state[object] = Open;
        // A container starts as one node and one level, itself.
        stack.push_back({object, refs, 1, 1});
        return {};
    };

    if (auto error = enter(layout.top()); !error.empty())
        return error;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.refs.count == 0) {
            state[f.object] = Done;
            nodes[f.object] = f.nodes;
            depth[f.object] = f.depth;
            // f refers to the frame that pop_back destroys, so its totals are copied first.
            uint64_t doneNodes = f.nodes;
            size_t doneDepth = f.depth;
            stack.pop_back();
            if (!stack.empty())
                if (auto error = addChild(doneNodes, doneDepth); !error.empty())
                    return error;
            continue;
        }
        uint64_t child = layout.ref(f.refs.position);
        // The frame moves on before the child is entered, because enter may push and reallocate
        // the stack, leaving f dangling.
        f.refs.position += layout.refSize();
        --f.refs.count;
        if (child >= layout.count())
            return kDamagedBinary;
        std::string error;
        // An Open child is one of the containers around this reference, so following it would
        // never end.
        if (state[child] == Open)
            error = "reference cycle in binary property list";
        else if (state[child] == Done)
            error = addChild(nodes[child], depth[child]);
        else
            error = enter(child);
        if (!error.empty())
            return error;
    }
    return {};
}

// Follows the nesting of <array> and <dict> the way libplist reads tags: a tag ends at its
// first '>', comments, CDATA and processing instructions hold no tags.
std::string PlistShapeCheck::checkXML(const uint8_t* bytes, size_t length, size_t maxDepth)
{
    std::string_view text(reinterpret_cast<const char*>(bytes), length);
    const char kDamagedXML[] = "damaged XML property list";
    size_t depth = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        std::string_view end = ">";
        // Comments and CDATA are tested before the general "<!" case, which would otherwise refuse
        // them inside an array or dictionary.
        if (rest.starts_with("<!--"))
            end = "-->";
        else if (rest.starts_with("<![CDATA["))
            end = "]]>";
        else if (rest.starts_with("<?"))
            end = "?>";
        else if (rest.starts_with("<!") && depth > 0)
            return kDamagedXML; // declarations belong before the content
        size_t close = text.find(end, i + 1);
        if (close == std::string_view::npos)
            return kDamagedXML;
        std::string_view tag = text.substr(i + 1, close - i - 1);
        i = close + end.size();
        if (end != ">")
            continue;
        bool closing = tag.starts_with('/');
        std::string_view name = tag.substr(closing ? 1 : 0);
        // Cuts off attributes and a closing slash, so "array/" and "dict x" give "array" and
        // "dict".
        name = name.substr(0, name.find_first_of(" \t\r\n/"));
        if (name != "array" && name != "dict")
            continue;
        // A closing tag at depth 0 leaves it at 0, as the unsigned counter would wrap. A
        // self-closed tag such as <array/> adds no level.
        if (closing) {
            depth -= depth > 0;
        } else if (!tag.ends_with('/') && ++depth > maxDepth) {
            return tooDeep(maxDepth);
        }
    }
    return {};
}
