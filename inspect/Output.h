// Standard output through one fixed buffer, with the number formatting the reports need.
// A report prints tens of thousands of small numbers; formatting them here rather than through
// printf is most of what keeps d88info close to the speed of reading the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88info {

class Output {
public:
    void text(const char* s);
    void bytes(const char* s, std::size_t count);
    // A string literal, its length known at compile time.
    template <std::size_t Size>
    void literal(const char (&s)[Size]) {
        bytes(s, Size - 1);
    }
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void decimal(std::int64_t value);
    // 0 to 255, the size of every ID field.
    void byteDecimal(unsigned value);
    // Two upper-case hexadecimal digits.
    void hex2(unsigned value);
    // Hands what is buffered to standard output.
    void flush();

private:
    std::size_t used_ = 0;
    char buffer_[64 * 1024];
};

}  // namespace d88info
