// A destination of an Output that keeps what it is given, for the library's writers whose
// words the tests read back.
#pragma once

#include <cstddef>
#include <string>

#include "output/Output.h"

namespace testsupport {

class Into : public output::Destination {
public:
    int write(const char* bytes, std::size_t count) override {
        text.append(bytes, count);
        return 0;
    }
    std::string text;
};

}  // namespace testsupport
