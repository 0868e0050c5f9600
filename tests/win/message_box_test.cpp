/*
 * Passes a table of texts and column limits through win::WrapBoxText and compares each whole
 * result, so a misplaced break, a lost character or a leftover space fails its row.
 */
#include "platform/win/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxText, LongLinesBreakAtSpacesOrCommasAndNeverInsideACharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t columns;
        // A break at a space replaces the space, but a comma stays on its line: at 8 columns
        // "a/b/c,d/e/f,g/h" first yields the six characters "a/b/c,", as the next comma is the
        // twelfth.
        std::string wrapped;
    };
    const Case cases[] = {
        {"short lines stay", "one\ntwo three", 10, "one\ntwo three"},
        {"at the last space", "alpha beta gamma", 11, "alpha beta\ngamma"},
        {"after a comma", "a/b/c,d/e/f,g/h", 8, "a/b/c,\nd/e/f,\ng/h"},
        {"a word longer than the width", "abcdefghij", 4, "abcd\nefgh\nij"},
        {"empty lines kept", "a\n\nb", 4, "a\n\nb"},
        // Four two-byte characters are four columns, and a cut never splits one.
        {"UTF-8 counted by characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9"},
        {"spaces after a cut dropped", "aaaa    bbbb", 6, "aaaa\nbbbb"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ does not stop the loop, so the trace tells which rows failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win::WrapBoxText(c.text, c.columns), c.wrapped);
    }
}

}  // namespace
