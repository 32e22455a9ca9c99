#pragma once

#include "Archivable.h"

struct NewDir;

// The wrapper folder of an RTFD text as its entry in the Volume's rtfdArray holds it, so the
// text's graphics found later can join it. Never archived.
class RtfWrapperFolder : public Archivable {
public:
    explicit RtfWrapperFolder(NewDir* folder) : folder_(folder) {}

    NewDir* newDir() const { return folder_; }

    std::string className() const override { return "RtfWrapperFolder"; }
    void encodeWithCoder(KeyedArchiver&) const override {}

private:
    NewDir* folder_;
};
