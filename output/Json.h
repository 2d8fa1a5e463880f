// JSON written straight into an Output, one value at a time, with the commas between values
// and the names of members kept by the writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/Layout.h"
#include "output/Output.h"

namespace output {

// `s`, a string from outside such as a path, as a JSON string: well-formed UTF-8 passes,
// control characters are escaped, and any other byte becomes U+FFFD, since JSON text must be
// UTF-8.
void writeJsonString(Output& out, const char* s);

// Writes JSON into `out`: containers opened and closed in order, each member named by key()
// before its value. A value goes where the writer stands: after a key, or as the next member
// of an array (a comma before all but the first).
//
//   JsonWriter json(out);
//   json.beginObject();
//   json.member("compared", 12);   // {"compared":12
//   json.key("differences");
//   json.beginArray();             // ,"differences":[
//   json.endArray();
//   json.endObject();              // ]}
class JsonWriter {
public:
    explicit JsonWriter(Output& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The name of the next member of the object being written. Names are the program's own
    // and need no escaping.
    template <std::size_t Size>
    void key(const char (&name)[Size]) {
        out_.advance(putKey(out_.room(kMaxKey + Size), name));
    }

    // The same for a name known only at run time.
    void keyNamed(const char* name) {
        separate();
        out_.put('"');
        out_.text(name);
        out_.literal("\":");
        afterKey_ = true;
    }

    void number(std::int64_t value) {
        separate();
        out_.decimal(value);
    }
    void boolean(bool value);
    // A string from outside (writeJsonString).
    void string(const char* text) {
        separate();
        writeJsonString(out_, text);
    }
    // A string of the program's own that needs no escaping, such as a code.
    void plainString(const char* text);

    template <std::size_t Size>
    void member(const char (&name)[Size], std::int64_t value) {
        char* at = putKey(out_.room(kMaxKey + Size + put::kMaxDecimal), name);
        afterKey_ = false;
        out_.advance(put::decimal(at, value));
    }
    template <std::size_t Size>
    void stringMember(const char (&name)[Size], const char* text) {
        key(name);
        string(text);
    }
    template <std::size_t Size>
    void plainMember(const char (&name)[Size], const char* text) {
        key(name);
        plainString(text);
    }

    // For a value that the caller writes into out() itself, in one piece: the comma before
    // it, where one is due. After an object's opening and some members written so, the next
    // key() goes on with that object once continueObject() says so.
    Output& startValue() {
        separate();
        return out_;
    }
    // The same as room for `count` bytes (at most Output::kMaxRoom - 1) after that comma; the
    // caller hands out() the end of what it writes there.
    char* valueRoom(std::size_t count) { return separate(out_.room(count + 1)); }
    void continueObject() {
        push();
        first_ &= ~bit();
    }
    Output& out() { return out_; }

private:
    // Containers deeper than this are written without their commas kept apart: no document of
    // the programs comes near it.
    static constexpr int kMaxDepth = 63;

    std::uint64_t bit() const { return std::uint64_t(1) << depth_; }
    void push() {
        if (depth_ < kMaxDepth) ++depth_;
        first_ |= bit();
    }
    void open(char bracket) {
        separate();
        out_.put(bracket);
        push();
    }
    void close(char bracket) {
        out_.put(bracket);
        if (depth_ > 0) --depth_;
        afterKey_ = false;
    }
    // A comma before every value but the first of its container, and none between a key and
    // its value.
    void separate() { out_.advance(separate(out_.room(1))); }
    char* separate(char* at) {
        if (afterKey_) {
            afterKey_ = false;
            return at;
        }
        if ((first_ & bit()) == 0) *at++ = ',';
        first_ &= ~bit();
        return at;
    }
    // What a key adds to its name: the comma before it and the quotes and colon around it.
    static constexpr std::size_t kMaxKey = 4;
    template <std::size_t Size>
    char* putKey(char* at, const char (&name)[Size]) {
        at = separate(at);
        *at++ = '"';
        at = put::literal(at, name);
        *at++ = '"';
        *at++ = ':';
        afterKey_ = true;
        return at;
    }

    Output& out_;
    int depth_ = 0;
    // Bit d: the container at depth d has no value yet (depth 0: the document).
    std::uint64_t first_ = 1;
    bool afterKey_ = false;
};

// A sector's ID as the members "c", "h", "r", "n" of the JSON object being written.
void writeIdMembers(JsonWriter& json, const d88::SectorId& id);

}  // namespace output
