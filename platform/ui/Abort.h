#pragma once
// The silent abort: a handler raises it to end its work after it has shown what the user needs;
// the guard drops it without a message.

#include <exception>

namespace ui {

class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace ui
