/*
 * Builds the table from byte to Unicode for a symbol set by laying the set's own stretches over
 * plain ASCII. An id goes through Kindred first, so that a set without stretches of its own can
 * borrow another's; an id that still matches no stretch ends as Roman-8. The stretches are
 * constant data, searched anew on each call. StandIn is separate: it takes a character that such a
 * map may have produced and offers simpler ones in its place.
 */
#include "platform/pcl/symbol_sets.h"

#include <algorithm>

namespace pcl {
namespace {

// A symbol set is ASCII but for its stretches. A blank stands where it has no character.
struct Stretch {
  int symbol_set;
  uint8_t first;
  // One character for each byte from `first` on, which is why blanks must hold the empty places.
  // For German at 0x5B, "ÄÖÜ" sets 0x5B, 0x5C and 0x5D.
  std::u32string_view characters;
};

// An id is the number times 32 plus the letter's place in the alphabet: 0U is 0 * 32 + 21 = 21,
// and 9U is 9 * 32 + 21 = 309.
constexpr int kAscii = SymbolSetId(0, 'U');
constexpr int kWindows30 = SymbolSetId(9, 'U');
constexpr int kDesktop = SymbolSetId(7, 'J');
constexpr int kPublishing = SymbolSetId(6, 'J');
constexpr int kPsText = SymbolSetId(10, 'J');
constexpr int kLegal = SymbolSetId(1, 'U');
constexpr int kGerman = SymbolSetId(1, 'G');
constexpr int kMath8 = SymbolSetId(8, 'M');
constexpr int kPsMath = SymbolSetId(5, 'M');
constexpr int kSymbol = SymbolSetId(19, 'M');
constexpr int kWingdings = SymbolSetId(579, 'L');

// clang-format off
constexpr Stretch kStretches[] = {
    // Roman-8
    {SymbolSetId(8, 'U'), 0xA0,
     U" ÀÂÈÊËÎÏ´ˋˆ¨˜ÙÛ₤¯Ýý°ÇçÑñ¡¿¤£¥§ƒ¢"
     U"âêôûáéóúàèòùäëöüÅîØÆåíøæÄìÖÜÉïßÔ"
     U"ÁÃãÐðÍÌÓÒÕõŠšÚŸÿÞþ·µ¶¾—¼½ªº«■»± "},
    // PC-8
    {SymbolSetId(10, 'U'), 0x80,
     U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
     U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
     U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
     U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ "},
    // PC-850
    {SymbolSetId(12, 'U'), 0x80,
     U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒ"
     U"áíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐"
     U"└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
     U"ÓßÔÒõÕµþÞÚÛÙýÝ¯´-±‗¾¶§÷¸°¨·¹³²■ "},
    // PC-852
    {SymbolSetId(17, 'U'), 0x80,
     U"ÇüéâäůćçłëŐőîŹÄĆÉĹĺôöĽľŚśÖÜŤťŁ×č"
     U"áíóúĄąŽžĘę¬źČş«»░▒▓│┤ÁÂĚŞ╣║╗╝Żż┐"
     U"└┴┬├─┼Ăă╚╔╩╦╠═╬¤đĐĎËďŇÍÎě┘┌█▄ŢŮ▀"
     U"ÓßÔŃńňŠšŔÚŕŰýÝţ´-˝˛ˇ˘§÷¸°¨˙űŘř■ "},
    // ISO 8859-1
    {SymbolSetId(0, 'N'), 0xA0,
     U" ¡¢£¤¥¦§¨©ª«¬-®¯°±²³´µ¶·¸¹º»¼½¾¿"
     U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
     U"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"},
    // ISO 8859-2
    {SymbolSetId(2, 'N'), 0xA0,
     U" Ą˘Ł¤ĽŚ§¨ŠŞŤŹ-ŽŻ°ą˛ł´ľśˇ¸šşťź˝žż"
     U"ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß"
     U"ŕáâăäĺćçčéęëěíîďđńňóôőö÷řůúűüýţ˙"},
    // ISO 8859-9
    {SymbolSetId(5, 'N'), 0xA0,
     U" ¡¢£¤¥¦§¨©ª«¬-®¯°±²³´µ¶·¸¹º»¼½¾¿"
     U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏĞÑÒÓÔÕÖ×ØÙÚÛÜİŞß"
     U"àáâãäåæçèéêëìíîïğñòóôõö÷øùúûüışÿ"},
    // ISO 8859-15
    {SymbolSetId(9, 'N'), 0xA0,
     U" ¡¢£€¥Š§š©ª«¬-®¯°±²³Žµ¶·ž¹º»ŒœŸ¿"
     U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
     U"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"},
    // Windows Latin 1
    {SymbolSetId(19, 'U'), 0x80,
     U"€ ‚ƒ„…†‡ˆ‰Š‹Œ Ž  ‘’“”•–—˜™š›œ žŸ"
     U" ¡¢£¤¥¦§¨©ª«¬-®¯°±²³´µ¶·¸¹º»¼½¾¿"
     U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
     U"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"},
    // Windows Latin 2
    {SymbolSetId(9, 'E'), 0x80,
     U"€ ‚ „…†‡ ‰Š‹ŚŤŽŹ ‘’“”•–— ™š›śťžź"
     U" ˇ˘Ł¤Ą¦§¨©Ş«¬-®Ż°±˛ł´µ¶·¸ąş»Ľ˝ľż"
     U"ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß"
     U"ŕáâăäĺćçčéęëěíîďđńňóôőö÷řůúűüýţ˙"},
    // Windows Latin 5
    {SymbolSetId(5, 'T'), 0x80,
     U"€ ‚ƒ„…†‡ˆ‰Š‹Œ    ‘’“”•–—˜™š›œ  Ÿ"
     U" ¡¢£¤¥¦§¨©ª«¬-®¯°±²³´µ¶·¸¹º»¼½¾¿"
     U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏĞÑÒÓÔÕÖ×ØÙÚÛÜİŞß"
     U"àáâãäåæçèéêëìíîïğñòóôõö÷øùúûüışÿ"},
    // Macintosh
    {SymbolSetId(12, 'J'), 0x80,
     U"ÄÅÇÉÑÖÜáàâäãåçéèêëíìîïñóòôöõúùûü"
     U"†°¢£§•¶ß®©™´¨≠ÆØ∞±≤≥¥µ∂∑∏π∫ªºΩæø"
     U"¿¡¬√ƒ≈∆«»… ÀÃÕŒœ–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ"
     U"‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ ÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ"},

    {kPc8, 0x01, U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"},
    {kPc8, 0x7F, U"⌂"},
    {kRoman8, 0x27, U"’"},
    {kRoman8, 0x60, U"‘"},
    {kAscii, 0x27, U"’"},
    {kAscii, 0x60, U"‘"},
    {SymbolSetId(1, 'E'), 0x23, U"£"},  // United Kingdom
    {kGerman, 0x40, U"§"},
    {kGerman, 0x5B, U"ÄÖÜ"},
    {kGerman, 0x7B, U"äöüß"},
    {kLegal, 0x3C, U"‗=¢"},
    {kLegal, 0x5C, U"®]©_°"},
    {kLegal, 0x7B, U"§¶†™"},

    {kDesktop, 0xA1,
     U"¶§†‡©®™℅¢–—…ﬁﬂ “”µ‰•●◦○▪■▫□'¬¦‗"
     U"−±×÷°′″¼½¾¹²³⁄  ‹›«»‚„·¡¿₧ℓ£¥¤ƒß"
     U"ªºæÆðÐĳĲłŁœŒøØþÞ´`ˆ¨˜ˇ˘˝˚˙¯¸˛·ı"},
    {kPublishing, 0x21, U"¹”³⁴⁵⁷’⁹⁰⁸ „ …⁄"},
    {kPublishing, 0x40, U"²"},
    {kPublishing, 0x4D, U"—–Œ  ℞Š™    Ž"},
    {kPublishing, 0x5E, U"⁶‗‘  ℅"},
    {kPublishing, 0x6C, U"ℓ\u2003\u2002œ   š\u2009     ž   “"},
    {kPublishing, 0xA9, U"ﬁﬂﬀﬃﬄ"},
    {kPsText, 0x27, U"’"},
    {kPsText, 0x60, U"‘"},
    {kPsText, 0xA1,
     U"¡¢£⁄¥ƒ§¤'“«‹›ﬁﬂ –†‡· ¶•‚„”»…‰ ¿"
     U" `´ˆ˜¯˘˙¨ ˚¸ ˝˛ˇ—               "
     U" Æ ª    ŁØŒº     æ   ı  łøœß"},

    {kMath8, 0x21,
     U"√″°∞÷∝′()×+,−./0123456789ℯε<=>≈"
     U"∴ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ∇∂ς≤≠≥_"
     U"∵αβγδϵζηθικλμνξοπρστυϕχψωϑφϖ≃≡≢"},
    {kMath8, 0xA1,
     U"↑→↓←⇑⇒⇓⇐↕↔⇕⇔⇄⇆⇀‾∀∃⊤⊥∪∩∈∋∉⊂⊃⊄⊅⊆⊇"
     U"⊕⊙⊗⊖⊘∧∨⊻¬∘·•●○†‡ ⊣⊢∟∋∫∮∠∅ℵℶℷℭℑℜℨ"
     U"⌈⌊⎧⎨⎩⌠⌡⌡ │  ─ *≅⌉⌋⎫⎬⎭││⎷     ∓±"},
    {kSymbol, 0x21,
     U"!∀#∃%&∋()*+,−./0123456789:;<=>?"
     U"≅ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ[∴]⊥_"
     U"‾αβχδεφγηιϕκλμνοπθρστυϖωξψζ{|}~"},
    {kSymbol, 0xA1,
     U"ϒ′≤⁄∞ƒ♣♦♥♠↔←↑→↓°±″≥×∝∂•÷≠≡≈…│─↵"
     U"ℵℑℜ℘⊗⊕∅∩∪⊃⊇⊄⊂⊆∈∉∠∇®©™∏√·¬∧∨⇔⇐⇑⇒⇓"
     U"◊‹®©™∑⎛│⎝┌│└⎧⎨⎩│ ›∫⌠│⌡⎞│⎠┐│┘⎫⎬⎭"},

    // Only the bullets, boxes and arrows that word processors use, by their nearest likenesses.
    {kWingdings, 0x6C, U"●○■□□□□♦♦♦♦♦"},
    {kWingdings, 0x9E, U"·•▪○○○●◘○▪□"},
    {kWingdings, 0xD7, U"◄►▲▼"},
    {kWingdings, 0xDF, U"←→↑↓    ←→↑↓"},
    {kWingdings, 0xFB, U"×√×√"},
};
// clang-format on

// Sets that differ from another only in what they leave out.
int Kindred(int symbol_set) {
  // Neither of these two has a stretch in the table. Without this step they would pass for unknown
  // sets and be mapped as Roman-8.
  if (symbol_set == kWindows30) return SymbolSetId(19, 'U');
  return symbol_set == kPsMath ? kSymbol : symbol_set;
}

}  // namespace

bool IsKnownSymbolSet(int id) {
  // One stretch is enough to make a set known. 0U is known only through its two quotation marks;
  // without those rows it too would fall to Roman-8.
  return std::ranges::find(kStretches, Kindred(id), &Stretch::symbol_set) != std::end(kStretches);
}

CharacterMap MapOfSymbolSet(int id) {
  const int symbol_set = IsKnownSymbolSet(id) ? Kindred(id) : kRoman8;
  // Starts from zeros, so 0x00 to 0x1F and 0x7F to 0x9F print nothing unless a stretch fills them,
  // as PC-8 does from 0x01 on.
  CharacterMap map{};
  for (char32_t c = ' '; c <= '~'; ++c) map[c] = c;
  // A set that defines nothing up here, such as German, gets blanks, which move the cursor where a
  // zero would not.
  std::fill(map.begin() + 0xA0, map.end(), U' ');
  // No letter may stand in for a picture.
  if (symbol_set == kWingdings) std::fill(&map['!'], map.end(), kReplacementCharacter);

  // Comes last, because a stretch overrides what is there, even with its blanks: 0x27 in Roman-8
  // turns into ’, and the blank at 0x2B in 6J takes away the plus sign. In Wingdings 0x6C becomes
  // ●, while 0x61, which no stretch covers, keeps the replacement character.
  for (const Stretch& stretch : kStretches) {
    if (stretch.symbol_set != symbol_set) continue;
    std::ranges::copy(stretch.characters, map.begin() + stretch.first);
  }
  return map;
}

// The copy above does not check its bounds; this does, at compile time. Equality is allowed: ISO
// 8859-1 starts at 0xA0 and has 96 characters, and 160 + 96 = 256 fills the map exactly.
static_assert(std::ranges::all_of(kStretches, [](const Stretch& stretch) {
  return stretch.first + stretch.characters.size() <= CharacterMap{}.size();
}));

std::u32string_view StandIn(char32_t character) {
  static constexpr std::pair<char32_t, std::u32string_view> kStandIns[] = {
      {U'ﬀ', U"ff"}, {U'ﬃ', U"ffi"}, {U'ﬄ', U"ffl"},    {U'ﬁ', U"fi"},     {U'ﬂ', U"fl"},
      {U'ϵ', U"ε"},  {U'ϕ', U"φ"},   {U'ϑ', U"θ"},      {U'ˋ', U"`"},      {U'⇒', U"→"},
      {U'⇐', U"←"},  {U'⇔', U"↔"},   {U'\u2002', U" "}, {U'\u2003', U" "}, {U'\u2009', U" "}};
  for (const auto& [missing, others] : kStandIns) {
    // The result may be longer than one character: ﬃ gives the three letters ffi. It points to
    // static text and so stays valid.
    if (missing == character) return others;
  }
  return {};
}

}  // namespace pcl
