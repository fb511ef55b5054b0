/*
 * Checks the base helpers for stored integers, bounded access, fixed texts, formatting and DOS
 * dates against literal bytes and numbers.
 */
#include <gmock/gmock.h>

#include <array>

#include "base/bytes.h"
#include "base/dos_time.h"
#include "base/format.h"
#include "base/text.h"

namespace {

using testing::ElementsAre;

TEST(StoredInt, KeepsItsByteOrderAndSign) {
  struct {
    le16 a = 0x1234;
    be32 b = 0x01020304;
    sle16 c = -642;
  } record;
  // -642 is 0x10000 - 0x282 = 0xFD7E, low byte first. Eight bytes in all show that there is no
  // padding.
  EXPECT_THAT(BytesOf(record), ElementsAre(0x34, 0x12, 1, 2, 3, 4, 0x7E, 0xFD));
  EXPECT_EQ(record.c, -642);
}

TEST(LoadAndStore, StayInsideTheBuffer) {
  std::array<uint8_t, 4> buffer = {1, 2, 3, 4};
  // Bytes past the end count as zero: only 3 and 4 are left at offset 2.
  EXPECT_EQ(Load<le32>(buffer, 2), 0x0403u);
  EXPECT_EQ(Load<le32>(buffer, 9), 0u);
  // Only the low byte fits into the three bytes given, so the 4 must survive.
  Store(Bytes(buffer).first(3), 2, le16{0xAABB});
  EXPECT_THAT(buffer, ElementsAre(1, 2, 0xBB, 4));
}

TEST(FixedText, CutsWhatIsTooLongAndReadsWithoutATerminator) {
  FixedText<4> field;
  field = "abcdef";
  EXPECT_THAT(BytesOf(field), ElementsAre('a', 'b', 'c', 0));
  field = field.view().substr(2);
  EXPECT_THAT(BytesOf(field), ElementsAre('c', 0, 0, 0));
  EXPECT_EQ(Load<FixedText<4>>(AsBytes("wxyz!")).view(), "wxyz");
}

TEST(FormatTemp, KeepsRecentTextsAndCutsLongOnes) {
  const char* first = FormatTemp("%d", 1);
  const char* second = FormatTemp("%s+%s", first, first);
  EXPECT_STREQ(first, "1");
  EXPECT_STREQ(second, "1+1");
  const std::string huge(5000, 'x');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FormatTemp("%s", huge.c_str()), huge.substr(0, 255));
}

TEST(DosTime, PacksAndCountsSeconds) {
  // (2003 - 1980) << 9 | 6 << 5 | 2. Times keep seconds in pairs, so 31 is stored as 15.
  EXPECT_EQ(PackDate({2003, 6, 2}), 0x2EC2);
  EXPECT_EQ(PackTime({17, 40, 31}), 0x8D0F);
  EXPECT_EQ(SecondsSince1970({2000, 2, 29}, {23, 59, 59}), 951868799u);
  EXPECT_EQ(DateOf(951868800), (DosDate{2000, 3, 1}));
  EXPECT_EQ(TimeOf(951868799), (DosTime{23, 59, 59}));
}

}  // namespace
