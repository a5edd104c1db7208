// An error category for the program's own reasons (a copy onto itself, a picture too large to
// show), so that they travel in a std::error_code beside the system's and read alike.
#pragma once

#include <string>
#include <system_error>

namespace files {

template <class Reason>
class ReasonCategory final : public std::error_category {
public:
    // The text of a reason; nullptr for a value that is no reason.
    using Describe = const char* (*)(Reason);

    constexpr ReasonCategory(const char* name, Describe describe)
        : name_(name), describe_(describe) {}

    const char* name() const noexcept override { return name_; }
    std::string message(int code) const override {
        const char* text = describe_(static_cast<Reason>(code));
        return text != nullptr ? text : "Unknown error";
    }

private:
    const char* name_;
    Describe describe_;
};

}  // namespace files
