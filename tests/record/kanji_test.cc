/*
 * Pins the Japanese text used for shogi records to exact EUC-JP bytes. Expected values are written
 * as readable literals and passed through the euc helper, so a wrong byte in a constant or table
 * shows up as a mismatch. The vocabulary is compared first, then the lookups by rank, file and
 * piece index, and last the KI2 functions that build square and piece texts.
 */
#include <gtest/gtest.h>

#include "record/characters.h"
#include "record/kanji.h"
#include "record/ki2.h"
#include "record_test_util.h"

namespace kiv::record {
namespace {

using test::euc;

// Each word against iconv's EUC-JP of the same text.
TEST(KanjiTest, VocabularyBytes) {
  const struct {
    const std::string& word;
    const char* text;
  } words[] = {
      {kanji::BLACK_MARK, "▲"}, {kanji::WHITE_MARK, "△"}, {kanji::SPACE, "　"}, {kanji::DOT, "・"},
      {kanji::COLON, "："}, {kanji::FILE_1, "１"}, {kanji::FILE_9, "９"}, {kanji::RANK_1, "一"},
      {kanji::RANK_9, "九"}, {kanji::RIGHT, "右"}, {kanji::LEFT, "左"}, {kanji::UP, "上"}, {kanji::DOWN, "下"},
      {kanji::STRAIGHT, "直"}, {kanji::SIDEWAYS, "寄"}, {kanji::BACK, "引"}, {kanji::FORWARD, "行"},
      {kanji::SAME, "同"}, {kanji::PROMOTE, "成"}, {kanji::NOT_PROMOTE, "不成"}, {kanji::DROP, "打"},
      {kanji::PAWN, "歩"}, {kanji::PPAWN, "と"}, {kanji::LANCE, "香"}, {kanji::PLANCE, "杏"},
      {kanji::PLANCE_PAIR, "成香"}, {kanji::KNIGHT, "桂"}, {kanji::PKNIGHT, "圭"}, {kanji::PKNIGHT_PAIR, "成桂"},
      {kanji::SILVER, "銀"}, {kanji::PSILVER, "全"}, {kanji::PSILVER_PAIR, "成銀"}, {kanji::GOLD, "金"},
      {kanji::BISHOP, "角"}, {kanji::PBISHOP, "馬"}, {kanji::ROOK, "飛"}, {kanji::PROOK, "龍"},
      {kanji::PROOK_VARIANT, "竜"}, {kanji::KING, "玉"}, {kanji::KING_VARIANT, "王"},
      {kanji::BLACK_PLAYER, "先手"}, {kanji::WHITE_PLAYER, "後手"}, {kanji::BLACK_HAND, "先手持駒"},
      {kanji::WHITE_HAND, "後手持駒"}, {kanji::HANDICAP, "手合割"}, {kanji::PASS, "パス"},
      {kanji::OPENING, "戦型"}, {kanji::RESIGN, "投了"}, {kanji::VARIATION, "変化"}, {kanji::EVEN_GAME, "平手"},
  };
  // The readable literal is streamed as well, since the compared strings are raw EUC-JP bytes.
  for (const auto& w : words) EXPECT_EQ(w.word, euc(w.text)) << w.text;
  // Sizes count bytes, not characters: three kanji at two bytes each give 6.
  EXPECT_EQ(kanji::HANDICAP.size(), 6u);
  EXPECT_EQ(kanji::BLACK_HAND.size(), 8u);
}

TEST(KanjiTest, CharacterTables) {
  const StandardCharacters c;
  EXPECT_EQ(c.rankText(0), "");
  EXPECT_EQ(c.rankText(6), euc("六"));
  EXPECT_EQ(c.fileText(7), euc("７"));
  EXPECT_EQ(c.ptypeText(PTYPE_EMPTY), euc("・"));
  EXPECT_EQ(c.ptypeText(PTYPE_EDGE), "+E");
  EXPECT_EQ(c.ptypeText(PROOK), euc("龍"));
  // Indices 0-15 and 16-31 must hold the same texts, so a piece reads alike for both players.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(c.ptypeText(t), c.ptypeText(t + 16));
  EXPECT_EQ(c.ptypeText(ptypeOIndex(newPtypeO(WHITE, GOLD))), c.ptypeText(ptypeOIndex(newPtypeO(BLACK, GOLD))));
  EXPECT_EQ(c.ptypeText(32), "");  // outside: empty, no read beyond the table
  EXPECT_EQ(c.rankText(-1), "");

  EXPECT_EQ(ki2::squareText(Position(7, 6)), euc("７六"));
  EXPECT_EQ(ki2::squareText(Position()), "");
  EXPECT_EQ(ki2::squareOrSameText(Position(7, 6), Position(7, 6)), euc("同"));
  // KI2 spells the promoted knight with the two-character pair, not the single 圭, while the
  // promoted pawn and bishop below stay one character.
  EXPECT_EQ(ki2::ptypeText(PKNIGHT), euc("成桂"));
  EXPECT_EQ(ki2::ptypeText(PPAWN), euc("と"));
  EXPECT_EQ(ki2::ptypeText(PBISHOP), euc("馬"));
}

}  // namespace
}  // namespace kiv::record
