/*
 * Saves a variable's previous value, sets or removes it, and restores it on destruction, so
 * overlapping objects for one name must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// An environment variable set for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        // A null value removes the variable.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the text must outlive this object.
    const char* name_;
    // Empty when the variable was unset, which differs from set to an empty text.
    std::optional<std::string> old_;
};
