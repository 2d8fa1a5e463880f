// What every program says through: the buffer and its destination, the escaping of text from
// outside, and the JSON writer's commas.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "output/Json.h"
#include "output/Output.h"

namespace {

// A destination that keeps what arrives and fails the writes it is told to, each with its own
// error.
class Recorder : public output::Destination {
public:
    // With no errors given, every write succeeds, which is what the tests that only look at the
    // text rely on.
    explicit Recorder(std::vector<int> errors = {}) : errors_(std::move(errors)) {}
    int write(const char* bytes, std::size_t count) override {
        // The errors are matched to calls by position, and a call past the end of the list
        // succeeds. With {0, ENOSPC} the first write works, the second fails and the third works
        // again.
        const int error = calls_ < errors_.size() ? errors_[calls_] : 0;
        ++calls_;
        // A failed write leaves nothing in the text, so the text holds only the bytes of writes
        // that reported success.
        if (error == 0) text.append(bytes, count);
        return error;
    }
    std::string text;

private:
    std::vector<int> errors_;
    // Failed calls count too, since this is the index of the next error.
    std::size_t calls_ = 0;
};

TEST(Output, KeepsTheFirstWriteErrorWhateverFollows) {
    struct Case {
        std::vector<int> errors;  // of the destination's writes, in turn; 0 for one that works
        int expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{EIO}, EIO},
        {{0, ENOSPC}, ENOSPC},
        {{EPIPE, 0}, EPIPE},
        {{EBADF, ENOSPC, 0}, EBADF},
    };
    for (const Case& c : cases) {
        Recorder to(c.errors);
        char buffer[output::Output::kMaxRoom];
        output::Output out(buffer, sizeof buffer, &to);
        // Each round flushes its own line, so three rounds reach the longest list of three errors.
        // In the ENOSPC case the third write succeeds, and the error of the second must still be
        // reported.
        for (std::size_t i = 0; i < 3; ++i) {
            out.text("line\n");
            out.flush();
        }
        EXPECT_EQ(out.writeError(), c.expected) << c.errors.size() << " writes told";
    }
}

TEST(Output, HandsOverEveryByteInOrderWhenTheBufferFillsAndOnFlush) {
    Recorder to;
    char buffer[output::Output::kMaxRoom];
    output::Output out(buffer, sizeof buffer, &to);
    std::string expected;
    // The numbers 0 to 499 with a space after each come to 1890 bytes: 10 of two, 90 of three and
    // 400 of four.
    for (int i = 0; i < 500; ++i) {
        out.decimal(i);
        out.put(' ');
        expected += std::to_string(i) + ' ';
    }
    // More than the buffer holds in one piece goes straight through, after what was held.
    const std::string big(3 * sizeof buffer, 'x');
    out.bytes(big.data(), big.size());
    expected += big;
    // Two digits are expected even for a value below 0x10, so 0x0F gives "0F". The next call is
    // given more than a byte and must show only the low one: 0x1FF gives 255.
    out.hex2(0x0F);
    out.byteDecimal(0x1FF);
    expected += "0F255";
    EXPECT_LT(to.text.size(), expected.size()) << "the last bytes wait for the flush";
    out.flush();
    EXPECT_EQ(to.text, expected);
    EXPECT_EQ(out.writeError(), 0);
}

TEST(Output, DiscardDropsOnlyWhatIsStillHeld) {
    Recorder to;
    char buffer[output::Output::kMaxRoom];
    output::Output out(buffer, sizeof buffer, &to);
    out.text("kept");
    out.flush();
    // Taken after the flush, so what is written since the mark is "dropped" alone, without "kept".
    const output::Output::Mark mark = out.mark();
    out.text("dropped");
    std::size_t count = 0;
    // This must stop the test on null, because the next line builds a string from the pointer. It
    // also sets the count first: there the count may be read before the call that fills it in.
    ASSERT_NE(out.written(mark, count), nullptr);
    EXPECT_EQ(std::string(out.written(mark, count), count), "dropped");
    out.discard();
    EXPECT_EQ(out.written(mark, count), nullptr) << "a discard ends what a mark can take back";
    out.flush();
    EXPECT_EQ(to.text, "kept");
}

TEST(Output, TextFromOutsideShowsControlBytesAsHex) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The third case holds both edges: 0x1F and 0x7F are escaped, while their neighbours 0x20 and
    // 0x7E pass. Bytes from 0x80 up pass unchecked here, unlike in the JSON strings below.
    const Case cases[] = {
        {"plain.d88", "plain.d88"},
        {std::string("a\x01z", 3), "a\\x01z"},
        {std::string("\x1F\x20\x7E\x7F", 4), "\\x1F ~\\x7F"},
        {"tab\there\nnew", "tab\\x09here\\x0Anew"},
        {"\xE3\x81\x82 \x82\xA0", "\xE3\x81\x82 \x82\xA0"},  // UTF-8 and Shift_JIS pass
    };
    for (const Case& c : cases) {
        Recorder to;
        char buffer[output::Output::kMaxRoom];
        output::Output out(buffer, sizeof buffer, &to);
        output::writeEscaped(out, c.text.data(), c.text.size());
        out.flush();
        EXPECT_EQ(to.text, c.shown);
    }
}

// Takes a plain function pointer, so the lambdas in the cases can't capture anything.
std::string written(void (*write)(output::JsonWriter&)) {
    Recorder to;
    char buffer[output::Output::kMaxRoom];
    output::Output out(buffer, sizeof buffer, &to);
    output::JsonWriter json(out);
    write(json);
    // Without the flush, bytes still held in the buffer would be missing from the returned text.
    out.flush();
    return to.text;
}

TEST(JsonWriter, PutsACommaBetweenValuesAndNoneAfterAKeyOrAnOpening) {
    struct Case {
        const char* what;
        void (*write)(output::JsonWriter&);
        const char* expected;
    };
    const Case cases[] = {
        {"empty containers",
         [](output::JsonWriter& j) {
             j.beginObject();
             j.key("a");
             j.beginArray();
             j.endArray();
             // The comma before this key has to come from the array just closed, although that
             // array was itself empty.
             j.key("b");
             j.beginObject();
             j.endObject();
             j.endObject();
         },
         R"({"a":[],"b":{}})"},
        {"members and array values",
         [](output::JsonWriter& j) {
             j.beginObject();
             j.member("n", -7);
             j.plainMember("code", "data");
             j.stringMember("path", "a\"b");
             j.key("list");
             j.beginArray();
             j.number(1);
             j.boolean(true);
             j.boolean(false);
             j.string("x");
             j.endArray();
             j.endObject();
         },
         R"({"n":-7,"code":"data","path":"a\"b","list":[1,true,false,"x"]})"},
        {"arrays of objects",
         [](output::JsonWriter& j) {
             j.beginArray();
             for (int i = 0; i < 3; ++i) {
                 // The second and third objects need a comma before the brace but none after it,
                 // so the state inside an object must start afresh each time.
                 j.beginObject();
                 j.member("i", i);
                 j.endObject();
             }
             j.endArray();
         },
         R"([{"i":0},{"i":1},{"i":2}])"},
        {"a value written by the caller, and an object it opened",
         [](output::JsonWriter& j) {
             j.beginArray();
             j.number(1);
             // The comma after 1 is written here, then the caller's own text opens an object the
             // writer hasn't seen. continueObject makes the writer treat it as open with a member
             // already in it, so "more" gets its comma and endObject closes it.
             j.startValue().literal("{\"raw\":2");
             j.continueObject();
             j.member("more", 3);
             j.endObject();
             // The caller fills the room directly, using four of the eight bytes asked for, and
             // advance then counts them as output. The comma before null still has to appear.
             char* at = j.valueRoom(8);
             j.out().advance(output::put::literal(at, "null"));
             j.endArray();
         },
         R"([1,{"raw":2,"more":3},null])"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.write), c.expected) << c.what;
}

TEST(JsonWriter, StringsFromOutsideAreValidJson) {
    struct Case {
        std::string text;
        std::string json;
    };
    // Each byte of a malformed sequence becomes its own U+FFFD, the bytes EF BF BD, so the three
    // of a surrogate give three. C0 AF would decode to a slash and F4 90 80 80 to U+110000, so
    // checking only the shape of lead and following bytes would let both through.
    const Case cases[] = {
        {"back\\slash \"quoted\"", R"("back\\slash \"quoted\"")"},
        {std::string("\x01\x1F\x7F", 3), R"("\u0001\u001F\u007F")"},
        {"\xE3\x81\x82", "\"\xE3\x81\x82\""},                // well-formed UTF-8 passes
        {"\x82\xA0", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},        // Shift_JIS: U+FFFD a byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},        // an overlong form
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // > U+10FFFF
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},        // four bytes, in range
        {"\xE3\x81", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},        // cut short at the end
    };
    for (const Case& c : cases) {
        Recorder to;
        char buffer[output::Output::kMaxRoom];
        output::Output out(buffer, sizeof buffer, &to);
        // Only a pointer is passed, with no length, so a case can't hold a zero byte: the text
        // would end there.
        output::writeJsonString(out, c.text.c_str());
        out.flush();
        EXPECT_EQ(to.text, c.json);
    }
}

}  // namespace
