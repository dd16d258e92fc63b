/*
 * Checks text from tag parsing up to placed glyphs. The RichText test calls the parser directly,
 * while the fixture's tests measure and lay out strings with one shared engine and compare results
 * with each other, so they do not depend on exact font metrics. The last test builds its own
 * engine from missing files to see how failure is reported.
 */
#include <gtest/gtest.h>

#include "render/Text.h"

namespace tl {
namespace {

// The engine is made once before the suite's first test and deleted after its last. If it did not
// load, the ASSERT in SetUp keeps the test body from running.
class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine_ = new TextEngine(); }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(engine_->ok()) << engine_->error(); }
  static TextEngine* engine_;
};
TextEngine* TextTest::engine_ = nullptr;

TEST(RichText, TagsSetSizeBoldAndColourAndUnknownOnesStayText) {
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      {"<size=35>42%</size>", "42%"},
      {"a<b>b</b>c", "abc"},
      {"<color=#ff0000>red</color>", "red"},
      {"<color=#00ff0080>x</color>", "x"},
      {"<color=red>x</color>", "x"},
      {"1 < 2 > 0", "1 < 2 > 0"},
      {"<size=abc>x</size>", "<size=abc>x</size>"},  // a bad size is text, and so is its closer
      {"<size=-3>x", "<size=-3>x"},
      {"</b>x", "</b>x"},
      {"<unknown>x", "<unknown>x"},
      {"<size=20", "<size=20"},
  };
  for (auto& c : cases) EXPECT_EQ(strip_rich_text(c.text), c.plain) << c.text;

  // Closing a tag brings back the earlier style: a is 20, b is 35, c is 35 and bold, d is 20
  // again. The colour's last pair, 80 in hex, is 128 / 255, or about 0.502 alpha.
  auto chars = parse_rich_text("a<size=35>b<b>c</b></size><color=#ff000080>d</color>", 20, false, Color::white());
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_FLOAT_EQ(chars[0].size, 20);
  EXPECT_FLOAT_EQ(chars[1].size, 35);
  EXPECT_FALSE(chars[1].bold);
  EXPECT_TRUE(chars[2].bold);
  EXPECT_FLOAT_EQ(chars[2].size, 35);
  EXPECT_FLOAT_EQ(chars[3].size, 20);
  EXPECT_FLOAT_EQ(chars[3].color.r, 1);
  EXPECT_FLOAT_EQ(chars[3].color.g, 0);
  EXPECT_NEAR(chars[3].color.a, 0.5f, 0.01f);
  // Broken UTF-8 becomes a replacement character instead of being read past.
  auto bad = parse_rich_text("a\xE2\x82", 20, false, Color::white());
  // E2 opens a three-byte sequence that the string cuts short, and the two leftover bytes count
  // separately: a plus two makes three.
  ASSERT_EQ(bad.size(), 3u);
  EXPECT_EQ(bad[1].codepoint, 0xFFFDu);
}

TEST_F(TextTest, SizeTagMakesTextLarger) {
  TextLayout big = engine_->measure("<size=35>42%</size>", 20);
  TextLayout plain = engine_->measure("42%", 20);
  // 35 / 20 is 1.75, so a factor of 1.5 leaves room for rounding in the font's metrics.
  EXPECT_GT(big.width, plain.width * 1.5f);
  EXPECT_GT(big.height, plain.height * 1.5f);
  // Same glyphs, same count: the tag itself is not drawn.
  EXPECT_EQ(big.glyphs.size(), plain.glyphs.size());
  EXPECT_GT(engine_->measure("42%", 20, true).width, plain.width);  // bold face is wider
}

TEST_F(TextTest, WordWrapKeepsLinesInsideTheBox) {
  const std::string text = "The herd moves at dawn across the frozen lake, keep downwind and wait for a clean shot.";
  TextLayout one = engine_->measure(text, 18);
  EXPECT_EQ(one.lines, 1);
  // The sentence is 3.2 boxes wide, so three full lines cannot hold it and at least four are
  // needed.
  float width = one.width / 3.2f;
  TextLayout wrapped = engine_->measure(text, 18, false, width);
  EXPECT_GE(wrapped.lines, 4);
  EXPECT_LE(wrapped.width, width);
  std::string joined;
  for (auto& l : wrapped.line_text) {
    EXPECT_FALSE(l.empty());
    EXPECT_NE(l.front(), ' ');  // breaks eat the space
    joined += (joined.empty() ? "" : " ") + l;
  }
  // Rejoining with single spaces must give back the input, which shows that no word was lost,
  // repeated or split.
  EXPECT_EQ(joined, text);
  // A word longer than the box is cut rather than overflowing.
  TextLayout cut = engine_->measure("Supercalifragilistic", 18, false, 40);
  EXPECT_GT(cut.lines, 2);
  EXPECT_LE(cut.width, 40);
  // The empty line between the two breaks counts as well: a, b, blank, c.
  EXPECT_EQ(engine_->measure("a\nb\n\nc", 18).lines, 4);
}

TEST_F(TextTest, AlignmentAndTypewriterUseTheFullLayout) {
  TextStyle s;
  s.size = 20;
  Rect box{100, 50, 400, 200};
  // Changes the captured style, so s keeps the last alignment used and has to be set again before
  // the later layouts.
  auto x_of = [&](HAlign h, VAlign v) {
    s.halign = h;
    s.valign = v;
    TextLayout l = engine_->layout("Hunt", s, box);
    return std::pair{l.glyphs.front().rect.x, l.glyphs.front().rect.y};
  };
  auto [lx, ty] = x_of(HAlign::Left, VAlign::Top);
  auto [cx, my] = x_of(HAlign::Center, VAlign::Middle);
  auto [rx, by] = x_of(HAlign::Right, VAlign::Bottom);
  EXPECT_NEAR(lx, 100, 3);
  EXPECT_GT(cx, lx + 100);
  EXPECT_GT(rx, cx + 100);
  EXPECT_LT(ty, my);
  EXPECT_LT(my, by);
  // y grows downwards, and the box ends at 50 + 200 = 250.
  EXPECT_LT(by, 250);

  // Showing the first characters keeps the wrap of the whole text, so lines do not jump.
  s.halign = HAlign::Left;
  s.valign = VAlign::Top;
  const char* brief = "Track the wolf north of the river";
  TextLayout full = engine_->layout(brief, s, {0, 0, 120, 300});
  s.visible_chars = 12;
  TextLayout part = engine_->layout(brief, s, {0, 0, 120, 300});
  ASSERT_LT(part.glyphs.size(), full.glyphs.size());
  for (size_t i = 0; i < part.glyphs.size(); ++i) EXPECT_EQ(part.glyphs[i].rect.x, full.glyphs[i].rect.x);
  EXPECT_EQ(part.lines, full.lines);
  // The first 12 characters are "Track the wo": 5 + 3 + 2 letters. Spaces use up the visible count
  // but yield no glyph.
  EXPECT_EQ(part.glyphs.size(), 10u);  // 12 characters, two of them spaces
}

// Uses plain TEST because it needs a broken engine, not the shared one. Layout on it must still
// return, with no glyphs.
TEST(TextEngineErrors, AMissingFontIsReportedNotFatal) {
  TextEngine e("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.error().find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_TRUE(e.layout("hello", {}, {0, 0, 100, 100}).glyphs.empty());
}

}  // namespace
}  // namespace tl
