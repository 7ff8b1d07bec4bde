/*
 * Checks the percent decoders and the strict encoder against fixed pairs of input and expected
 * output.
 */
#include "core/percent.h"

#include <gtest/gtest.h>

namespace tarvel {
namespace {

// An escape is decoded only when two hex digits follow the percent sign; otherwise the bytes stay
// as written. So in "%%41" the first percent is kept and %41 becomes A. A plus sign in a path is
// left alone.
TEST(PercentDecode, DecodesAndKeepsBrokenEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/samples/Sample%20page.zqu", "/samples/Sample page.zqu"},
      {"%41%62%63", "Abc"},
      {"%e2%82%ac", "\xE2\x82\xAC"},  // lower-case hex
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"%%41", "%A"},
      {"a+b", "a+b"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(percent_decode(input), expected) << input;
}

// Decoded bytes that do not form valid UTF-8 become U+FFFD, one replacement per bad byte, as the
// expected counts show.
TEST(PercentDecode, InvalidUtf8BecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<const char*, std::string> cases[] = {
      {"%FF", replacement},
      {"a%C3", "a" + replacement},                                              // truncated sequence
      {"%C3%A9", "\xC3\xA9"},                                                   // valid two-byte letter
      {"%C0%AF", replacement + replacement},                                    // overlong encoding of '/'
      {"%ED%A0%80", replacement + replacement + replacement},                   // UTF-16 surrogate
      {"%F4%90%80%80", replacement + replacement + replacement + replacement},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                 // raw four-byte emoji kept
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(percent_decode(input), expected) << input;
}

// A plus turns into a space, but an escaped %2B stays a literal plus.
TEST(PercentDecode, QueryValuesTakePlusAsSpace) { EXPECT_EQ(query_value_decode("My+file%2B1.docx"), "My file+1.docx"); }

// The dot is escaped too. The last check shows that decoding reverses the strict encoding for
// reserved characters.
TEST(PercentEncodeStrict, EscapesAllButLettersAndDigits) {
  EXPECT_EQ(percent_encode_strict("My file.docx"), "My%20file%2Edocx");
  EXPECT_EQ(percent_encode_strict("\xC3\xA9t\xC3\xA9"), "%C3%A9t%C3%A9");
  EXPECT_EQ(percent_decode(percent_encode_strict("a b/c?d#e%f")), "a b/c?d#e%f");
}

}  // namespace
}  // namespace tarvel
