/*
 * Runs each list and its text through the encoder and the decoder, then gives the decoder looser
 * input, such as blanks as separators and an unclosed quote.
 */
#include "platform/CommaText.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    QStringList items;
    QString text;
};

class CommaTextEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CommaTextEncodeTest, EncodesAndDecodesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(CommaTextEncode(c.items), c.text);
    EXPECT_EQ(CommaTextDecode(c.text), c.items);
}

// A list with one empty item must differ from an empty list, so it is written as a pair of quotes;
// an empty item among others stays bare between its commas.
INSTANTIATE_TEST_SUITE_P(Lists, CommaTextEncodeTest,
                         ::testing::Values(EncodeCase{{}, ""}, EncodeCase{{""}, "\"\""}, EncodeCase{{"a"}, "a"},
                                           EncodeCase{{"a", "b c"}, "a,\"b c\""},
                                           EncodeCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                                           EncodeCase{{"x,y", "z"}, "\"x,y\",z"}, EncodeCase{{"a", "", "b"}, "a,,b"},
                                           EncodeCase{{"憲法記念日", "メモ"}, "憲法記念日,メモ"},
                                           EncodeCase{{"tab\there"}, "\"tab\there\""}));

TEST(CommaTextDecode, SplitsAtBlanksOutsideQuotesAndKeepsTrailingEmptyItem) {
    EXPECT_EQ(CommaTextDecode("  a b,c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(CommaTextDecode("a,"), (QStringList{"a", ""}));
    // An open quote runs to the end, and text right after a closing quote starts a new item.
    EXPECT_EQ(CommaTextDecode("\"open"), (QStringList{"open"}));
    EXPECT_EQ(CommaTextDecode("\"a\"b"), (QStringList{"a", "b"}));
    // A NUL character ends the input, so b is dropped.
    EXPECT_EQ(CommaTextDecode(QString("a") + QChar(0) + "b"), (QStringList{"a"}));
}

} // namespace
