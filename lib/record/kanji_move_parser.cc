/*
 * Turns one kanji move text into a legal move by peeling fields off a working copy: side mark,
 * square, piece name, promotion mark, and what is left as qualifiers. The two tables built in the
 * constructor translate the square and piece fields. The legal moves that agree on square, piece
 * and promotion become candidates, and qualifiers are consulted when more than one remains.
 * strToMove settles drops first and hands the rest to narrowCandidates, which consumes the
 * leftover text two bytes at a time. Nothing in the parser changes after construction except the
 * public verbose flag.
 */
#include "record/kanji_move_parser.h"

#include <algorithm>
#include <iostream>

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "record/kanji.h"
#include "state/num_effect_state.h"

namespace kiv::record {
namespace {

// A string shorter than the prefix compares unequal, so callers need no length check first.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Both erasers clamp n to the length, so cutting a field from text that is too short leaves an
// empty string instead of throwing.
void eraseFront(std::string& s, size_t n) { s.erase(0, std::min(n, s.size())); }
void eraseBack(std::string& s, size_t n) { s.erase(s.size() - std::min(n, s.size())); }

}  // namespace

// Square keys are a file digit followed by a rank numeral, four bytes in all. Promoted lance,
// knight and silver are keyed by their two-character names, which is why strToMove takes four
// bytes when a piece name opens with the promotion character.
KanjiMoveParser::KanjiMoveParser() {
  const std::string* files[9] = {&kanji::FILE_1, &kanji::FILE_2, &kanji::FILE_3, &kanji::FILE_4, &kanji::FILE_5,
                                 &kanji::FILE_6, &kanji::FILE_7, &kanji::FILE_8, &kanji::FILE_9};
  const std::string* ranks[9] = {&kanji::RANK_1, &kanji::RANK_2, &kanji::RANK_3, &kanji::RANK_4, &kanji::RANK_5,
                                 &kanji::RANK_6, &kanji::RANK_7, &kanji::RANK_8, &kanji::RANK_9};
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) squareMap[*files[x - 1] + *ranks[y - 1]] = Position(x, y);
  ptypeMap = {
      {kanji::PAWN, PAWN},           {kanji::PPAWN, PPAWN},     {kanji::LANCE, LANCE},
      {kanji::PLANCE_PAIR, PLANCE},  {kanji::KNIGHT, KNIGHT},   {kanji::PKNIGHT_PAIR, PKNIGHT},
      {kanji::SILVER, SILVER},       {kanji::PSILVER_PAIR, PSILVER}, {kanji::GOLD, GOLD},
      {kanji::BISHOP, BISHOP},       {kanji::PBISHOP, PBISHOP}, {kanji::ROOK, ROOK},
      {kanji::PROOK, PROOK},         {kanji::PROOK_VARIANT, PROOK}, {kanji::KING, KING},
      {kanji::KING_VARIANT, KING},
  };
}

Position KanjiMoveParser::lookupSquare(const std::string& token) const {
  const auto it = squareMap.find(token);
  return it == squareMap.end() ? Position() : it->second;
}

Ptype KanjiMoveParser::lookupPtype(const std::string& token) const {
  const auto it = ptypeMap.find(token);
  return it == ptypeMap.end() ? PTYPE_EMPTY : it->second;
}

// Left, right, up and down are seen from the mover's side, so each test swaps between the players.
// For BLACK, right means the lowest file: with golds on files 4 and 6, it keeps the one on file 4.
// A token that matches no branch is consumed without removing a candidate.
void KanjiMoveParser::narrowCandidates(std::vector<Move>& candidates, std::string& text, Position to,
                                       Player player) const {
  const std::string token = text.substr(0, std::min<size_t>(2, text.size()));
  // Ties survive: two pieces on the same extreme file both stay, and the next qualifier has to
  // part them.
  auto keepExtreme = [&](auto key, bool smallest) {
    if (candidates.empty()) return;
    int best = key(candidates.front());
    for (Move m : candidates) best = smallest ? std::min(best, key(m)) : std::max(best, key(m));
    std::erase_if(candidates, [&](Move m) { return key(m) != best; });
  };
  auto keepIf = [&](auto pred) { std::erase_if(candidates, [&](Move m) { return !pred(m); }); };
  auto fileOf = [](Move m) { return m.from().x(); };
  auto rankOf = [](Move m) { return m.from().y(); };
  const bool black = player == BLACK;

  if ((token == kanji::RIGHT && black) || (token == kanji::LEFT && !black))
    keepExtreme(fileOf, true);
  else if ((token == kanji::LEFT && black) || (token == kanji::RIGHT && !black))
    keepExtreme(fileOf, false);
  else if ((token == kanji::DOWN && black) || (token == kanji::UP && !black))
    keepExtreme(rankOf, true);
  else if ((token == kanji::UP && black) || (token == kanji::DOWN && !black))
    keepExtreme(rankOf, false);
  else if (token == kanji::SIDEWAYS)
    keepIf([&](Move m) { return m.from().y() == to.y(); });
  else if (token == kanji::STRAIGHT && !black)
    keepIf([&](Move m) { return m.from().x() == to.x() && m.from().y() == to.y() - 1; });
  else if (token == kanji::STRAIGHT && black)
    keepIf([&](Move m) { return m.from().x() == to.x() && m.from().y() == to.y() + 1; });
  else if (token == kanji::BACK && black)
    keepIf([&](Move m) { return m.from().y() < to.y(); });
  else if (token == kanji::BACK && !black)
    keepIf([&](Move m) { return m.from().y() > to.y(); });
  else if (token == kanji::FORWARD && black)
    keepIf([&](Move m) { return m.from().y() > to.y(); });
  else if (token == kanji::FORWARD && !black)
    keepIf([&](Move m) { return m.from().y() < to.y(); });

  eraseFront(text, 2);
  // The recursion shares candidates and text by reference, so each level works on what the
  // previous one left. It ends because every level erases up to two bytes.
  if (candidates.size() > 1 && !text.empty()) narrowCandidates(candidates, text, to, player);
  if (!text.empty())
    std::cerr << "WARNING: A single candidate is selected, but the input string still has some characters: "
              << text << std::endl;
}

Move KanjiMoveParser::strToMove(const std::string& input, const state::NumEffectState& state, Move lastMove) const {
  std::string t = input;
  // A text without the black mark counts as WHITE's. The player only orients the qualifiers here;
  // the candidates are not checked against the mark, so the caller has to compare it with the
  // move's player.
  const Player player = startsWith(t, kanji::BLACK_MARK) ? BLACK : WHITE;
  eraseFront(t, 2);

  Position to;
  if (startsWith(t, kanji::SAME)) {
    // Without a normal previous move, "same square" has no destination; the off-board value then
    // leaves the candidate list empty and the result is MOVE_INVALID.
    to = lastMove.isNormal() ? lastMove.to() : Position();
    eraseFront(t, 2);
    if (startsWith(t, kanji::SPACE)) eraseFront(t, 2);
  } else {
    to = lookupSquare(t.substr(0, std::min<size_t>(4, t.size())));
    eraseFront(t, 4);
  }

  Ptype ptype;
  if (startsWith(t, kanji::PROMOTE)) {
    ptype = lookupPtype(t.substr(0, std::min<size_t>(4, t.size())));
    eraseFront(t, 4);
  } else {
    ptype = lookupPtype(t.substr(0, std::min<size_t>(2, t.size())));
    eraseFront(t, 2);
  }

  // Full-width blanks that pad the text do not hide a trailing mark.
  while (endsWith(t, kanji::SPACE)) eraseBack(t, 2);

  bool promote = false;
  // The negative mark ends in the same two bytes as the positive one, so it must be tested first
  // at the end of the text. In "▲２二銀右不成", mark, square and piece take eight bytes, "右不成" remains,
  // and cutting four bytes leaves "右" with promote false.
  if (t.size() > 3 && startsWith(t, kanji::NOT_PROMOTE)) {
    eraseFront(t, 4);
  } else if (t.size() > 3 && endsWith(t, kanji::NOT_PROMOTE)) {
    eraseBack(t, 4);
  } else if (t.size() >= 2 && startsWith(t, kanji::PROMOTE)) {
    eraseFront(t, 2);
    promote = true;
  } else if (t.size() >= 2 && endsWith(t, kanji::PROMOTE)) {
    eraseBack(t, 2);
    promote = true;
  }

  std::vector<Move> candidates;
  if (to.isOnBoard() && ptype != PTYPE_EMPTY) {
    MoveVector moves;
    move_generator::listLegalMoves(state, moves);
    for (Move m : moves)
      if (m.oldPtype() == ptype && m.to() == to && m.isPromotion() == promote) candidates.push_back(m);
  }

  if (verbose) {
    std::cerr << "\n" << input << "\n" << static_cast<const state::SimpleState&>(state) << "remain: " << t << " ("
              << t.size() << " bytes)\n"
              << "promote: " << (promote ? 1 : 0) << "\n"
              << "ptype: " << ptype << "\n"
              << "to_position: " << to << "\n"
              << "candidates: " << candidates.size() << std::endl;
  }

  // A single fit is accepted whatever qualifiers remain, so superfluous ones do no harm.
  if (candidates.size() == 1) return candidates.front();
  if (startsWith(t, kanji::DROP)) {
    eraseFront(t, 2);
    for (Move m : candidates)
      if (m.isDrop()) return m;
    return MOVE_INVALID;
  }
  // When a drop and a board move both fit and the text has no drop mark, the board move is meant.
  // moveToString relies on this by adding the mark just when a piece on the board also reaches the
  // square.
  std::erase_if(candidates, [](Move m) { return m.isDrop(); });
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) return MOVE_INVALID;
  narrowCandidates(candidates, t, to, player);
  return candidates.empty() ? MOVE_INVALID : candidates.front();
}

}  // namespace kiv::record
