#pragma once

#include <string>
#include <vector>

class KeyedArchiver;

// An object that can stand in a keyed archive under its class name. Its decoder is
// registered with ArchiveClassRegistry under the same name.
class Archivable {
public:
    virtual ~Archivable() = default;
    virtual std::string className() const = 0;
    // The class and its ancestors, most derived first; "NSObject" closes the list.
    virtual std::vector<std::string> classHierarchy() const { return {className(), "NSObject"}; }
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    virtual std::string description() const { return "<" + className() + ">"; }
};
