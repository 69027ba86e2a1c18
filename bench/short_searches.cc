// short_searches [options] [FILE]: many short searches of each search
// player on the positions of real games, and whether every answer was a
// legal move that a search found. Positions are USI text, one a line
// ("startpos moves ..." or "sfen ... moves ..."), from FILE or standard
// input, or every ply of CSA records; each search gets a budget drawn from
// the range and a hash table of a size drawn from the list. Prints per
// player the searches, the legal answers, the resignations, the other
// answers, the answers given with no node searched, the answers that no
// search valued, the answers whose value
// claims a win or a loss and those of them that no independent check
// confirms, the near-wins and the threats of mate that no check confirms,
// the values that are not the played move's, the searches of a position
// with a mate in one and those whose answer does not mate at once (nor
// claims a confirmed win), the answers that end the game in a draw by
// repetition while the side to move is ahead and those that leave such a
// draw while it is behind, the answers far below the best answer of a
// longer search, the answers that give a piece away or hand the king a
// piece where the longer search's does not, the answers that came later
// than 1.25 times the budget and 20 ms, the milliseconds of the player's
// first search in the process and the seconds; then the same counts of the
// new kinds for each table size, and for each range of budgets the
// far-below answers, the answers given a piece away, to the king and too
// late, and the median and largest time of an answer. Every
// answer that was neither a legal move nor a resignation, every answer with
// no node searched or that no search valued, every claim, near-win and
// threat not confirmed, every value not the move's, every mate in one
// missed, every such draw played or left and every answer far below are
// printed too. Exits with 1 when an answer was neither a legal move nor a
// resignation, was given with no node searched, or no search valued it.
//
// No search valued an answer of a player that prints engine lines (the
// AlphaBeta2 players, progress and learned) when the move with its value
// and line is none of the engine lines ("info ... score cp ... pv ...")
// that the search printed. AlphaBeta3 prints none: it answers the best move
// of its last root search that ended, with that root search's value and
// line, and where none ended, the best move it knew, with no value; no
// search valued its answer where none ended (its own table, which each of
// its searches empties first, then holds no entry of the root, which each
// root search stores as it ends). Both only where the side to move had more
// than one legal move and the answer neither mates at once nor ends the
// game nor enters a position the game had (the rules value those), nor
// claims a win or a loss that is confirmed (where every move loses, the
// search plays on with one).
//
// No node searched: the player's node counter (alpha-beta and quiescence
// nodes) is 0 after the search, and the answer is neither a move that mates
// at once, nor a declared win, nor a confirmed claim, which need none.
// AlphaBeta3 starts the counter again with each root search: it then holds
// the nodes of its last one, which are 0 only where it searched no root
// move.
//
// A claim is confirmed by the rules (a mate on the board, no legal move, a
// repetition the game's rules decide, a declared win) or by the dominance
// checkmate searcher, which is no part of the players' searches: a win by a
// mate of the side to move, a loss by a mate of the other side after the
// answer (after every legal move, for a resignation). A claim is a value at
// or beyond the searches' proven values (199999998 in an evaluation's
// units: a mate, a rule; for AlphaBeta3, whose mates lie within two a ply
// of it, 199999998 less two for each of its 64 plies); a near-win one
// beyond 125000000 (the graded loss of a node whose every move loses,
// 150000000 and more, and the same for a side's own perpetual check before
// the fourth occurrence; AlphaBeta3 has no such values); a threat one
// beyond 90000000 (the quiescence search's unmet threat of mate,
// 100000000; for AlphaBeta3 its quiescence search's mate, a side in check
// without an evasion, 100000000 less two a ply). Near-wins and threats are
// confirmed as claims are; a threat of the side to move also where, after
// the answer, the dominance checkmate searcher proves that it would mate
// were it to move again.
//
// The played move's value: the answer's position after the move, searched
// again by a fresh player of the same kind with one thread, a table of
// 1,000,000 records and no time limit (100,000 nodes at most), gives the
// move values of its own: to limit 0 (the quiescence search alone, as the
// quiescence pass that starts every search values the move), to 600 and
// to 1000 (after 600). The answer's value is not the move's when it differs
// from each of them by more than 1,000 hundredths of a pawn and by more than
// half the larger of the two (searches of one move to different depths
// differ, most where the values are large): a value the move has at some
// depth is the move's. Only answers that
// leave the game going (no mate at once, no end by repetition), that enter
// no position the game had (those the repetition rules value) and values of
// both searches below the threats are compared: a value that claims more is
// counted above. That costs one or two short searches for each position
// and move answered.
//
// An answer is far below the best answer of a longer search when the
// position after it is worth 1,500 hundredths of a pawn or more less to the
// side to move than the position after the move that a longer search of
// the same position answers: a fresh player of the same kind with one
// thread, a table of 1,000,000 records, no time limit and at most 100,000
// nodes, to limit 1000 (after 600); both positions are valued by the fresh
// search to 600 above (values beyond the threats count as the threat's).
// These are counted for each table size and for each range of budgets.
//
// An answer gives a piece away when its static exchange loses a knight's
// worth or more, and that of the move the longer search answers does not.
// It hands the king a piece when the opponent's king can take the piece it
// moved at once and its static exchange loses (a check, say, by a piece
// the king takes for nothing), and the longer search's answer does not.
//
// An answer's time is that of the player's whole call (its set-up
// included); its first search in the process (which builds the table) is
// not counted late.
//
// A side is ahead or behind by at least five in material (board and hands,
// pawn 1, lance 3, knight 4, silver 5, gold 6, bishop 8, rook 10, a
// promoted piece as what it was).
//   --players P,P,...   progress, learned, AlphaBeta3 (default all three)
//   --count N           searches per player (default 1000)
//   --ms MIN,MAX        budget range in milliseconds (default 1,50)
//   --tables N,N,...    table sizes in records to draw from (default
//                       0,1,15,16,1000,100000,1000000)
//   --record FILE       every ply of a CSA record (may be repeated)
//   --seed N            of the budgets, sizes and positions (default 1)
//   --threads N         search threads (default one per processor)
//   --kept              each table size's player keeps its table from one
//                       search to the next (as a player in a game does);
//                       else every search gets a new one
//   --verbose           the library's own diagnostics on standard error
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "checkmate/dual_checkmate_searcher.h"
#include "core/piece_value_table.h"
#include "eval/see.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "hash/hash_key.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/alpha_beta3.h"
#include "search/count_recorder.h"
#include "search/search_timer.h"
#include "support/engine_lines.h"
#include "support/program_input.h"
#include "players.h"

namespace {

using namespace kiv;
using game_playing::GameState;

struct Options {
  std::vector<std::string> players{"progress", "learned", "AlphaBeta3"};
  int count = 1000, minMs = 1, maxMs = 50;
  unsigned seed = 1;
  int threads = 0;
  bool kept = false;
  std::vector<int> tables{0, 1, 15, 16, 1000, 100000, 1000000};
  std::vector<std::string> records;
  std::string file;
};

// A start position and the moves of the game to the position to search.
struct GamePosition {
  std::string where;
  state::SimpleState start;
  std::vector<Move> moves;
};

std::vector<GamePosition> readPositions(const Options& o) {
  std::vector<GamePosition> out;
  for (const std::string& path : o.records)
    for (const tools::UsiPosition& p : tools::readRecordPositions(path, {})) out.push_back({p.where, p.start, p.moves});
  if (!o.records.empty() && o.file.empty()) return out;
  for (const tools::UsiPosition& p : tools::readPositionFile(o.file, state::KingsRequired::BOTH))
    out.push_back({p.where, p.start, p.moves});
  return out;
}

// A value of the player's evaluation in hundredths of a pawn.
int32_t hundredths(const std::string& player, int value) {
  const PtypeO pawn = newPtypeO(WHITE, PAWN);
  const int capture =
      player == "progress" ? eval::ProgressEval::captureValue(pawn) : eval::ml::OpenMidEndingEval::captureValue(pawn);
  return search::pawnHundredths(value, capture);
}

// Values in hundredths of a pawn from BLACK's view at or beyond these claim
// a win or a loss (the searches' proven values: a mate, a rule of the
// game; AlphaBeta3's mates lie within two a ply of the largest), a near-win
// (a graded loss) and a threat of mate.
struct Thresholds {
  int32_t claim, nearWin, threat;
  explicit Thresholds(const std::string& player)
      : claim(hundredths(player,
                         player == "AlphaBeta3" ? 199999998 - 2 * search::AlphaBeta3::MAX_PLY : 199999998)),
        nearWin(hundredths(player, 125000000)),
        threat(hundredths(player, 90000000)) {}
};

// A fresh player's search of the kind, of the position or, with `answer`,
// of the position after it: to `limit` (after 600; 0 is the quiescence
// search alone), one thread, a table of 1,000,000 records, no time limit.
game_playing::SearchResult freshSearch(game_playing::SearchPlayer& confirm, const GamePosition& p, Move answer,
                                       int limit) {
  confirm.setDepthLimit(limit, std::min(limit, 600), 200);
  GameState game(p.start);
  for (Move m : p.moves) game.playMove(m);
  if (answer != MOVE_INVALID) game.playMove(answer);
  const int threads = Config::concurrency();
  Config::setConcurrency(1);
  constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
  const game_playing::SearchResult r = confirm.searchForSeconds(game, game_playing::TimeAssigned{NONE, NONE});
  Config::setConcurrency(threads);
  return r;
}

// The value (BLACK's view) that it gives the position after the answer.
int32_t moveValue(game_playing::SearchPlayer& confirm, const GamePosition& p, Move answer, int limit) {
  return freshSearch(confirm, p, answer, limit).value;
}

// The move that it answers in the position, searched to 1000.
Move longerAnswerOf(game_playing::SearchPlayer& confirm, const GamePosition& p) {
  return freshSearch(confirm, p, MOVE_INVALID, 1000).move;
}

// The ranges of budgets the far-below answers are counted in: 1, 2-3, 4-7,
// 8-15, ... milliseconds.
size_t budgetRange(int64_t ms) {
  size_t r = 0;
  while (ms > 1 && r < 15) {
    ms >>= 1;
    ++r;
  }
  return r;
}
std::string budgetRangeText(size_t r) {
  const int64_t low = int64_t{1} << r, high = (int64_t{1} << (r + 1)) - 1;
  return r == 0 ? "1 ms" : std::to_string(low) + "-" + std::to_string(high) + " ms";
}

// Whether the side to move mates at once with m: the other side is then in
// check without a legal move (the legal moves hold no pawn drop that mates).
bool matesAtOnce(const state::NumEffectState& s, Move m) {
  state::NumEffectState after(s);
  after.makeMove(m);
  return after.inCheck(after.turn()) && !move_generator::hasLegalMove(after);
}

// Whether the dominance checkmate searcher proves that the side to move of
// s mates, within its node budget.
bool provenMate(const state::NumEffectState& s) {
  constexpr int BUDGET = 400000;
  checkmate::DualCheckmateSearcher searcher;
  state::NumEffectState copy(s);
  const search::MovePathHash path{s.turn() == WHITE ? 1u : 0u, 0};
  Move mate = MOVE_INVALID;
  return searcher.findCheckmateMove(BUDGET, copy, hash::HashKey(copy), path, mate);
}

// Whether a win (for the side to move when `win`, else a loss) that the
// answer's value claims holds by the rules or by a proven mate.
bool claimConfirmed(const GameState& game, Move answer, bool win) {
  const state::NumEffectState& s = game.state();
  const Player turn = s.turn();
  if (answer == MOVE_DECLARE_WIN) return win;
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  if (legal.empty()) return !win;
  // The game's rules after a move: a mate on the board, or a repetition
  // that one side's checks decide.
  const auto decided = [&](Move m, Player winner) {
    if (matesAtOnce(s, m)) return winner == turn;
    const Sennichite verdict = game.repetitionTable().isSennichiteAfter(s, m);
    return !verdict.isNormal() && !verdict.isDraw() && verdict.winner() == winner;
  };
  const auto lostAfter = [&](Move m) {
    if (decided(m, alt(turn))) return true;
    state::NumEffectState after(s);
    after.makeMove(m);
    return provenMate(after);
  };
  if (win) return (std::find(legal.begin(), legal.end(), answer) != legal.end() && decided(answer, turn)) ||
                  provenMate(s);
  if (answer == MOVE_INVALID) return std::all_of(legal.begin(), legal.end(), lostAfter);
  return std::find(legal.begin(), legal.end(), answer) != legal.end() && lostAfter(answer);
}

// Whether the threat of mate by the side to move that the answer's value
// claims holds in the position after the answer: there, were it to move
// again, it would mate, as the dominance checkmate searcher proves.
bool threatHolds(const GameState& game, Move answer) {
  const state::NumEffectState& s = game.state();
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  if (std::find(legal.begin(), legal.end(), answer) == legal.end()) return false;
  state::NumEffectState after(s);
  after.makeMove(answer);
  if (after.inCheck(after.turn())) return matesAtOnce(s, answer);
  after.changeTurn();
  return provenMate(after);
}

// The material lead of the side to move (board and hands, kings apart).
int materialLead(const state::NumEffectState& s) {
  constexpr int VALUE[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 1, 3, 4, 5, 8, 10};  // by basic type
  int lead = 0;
  const auto add = [&](Player owner, Ptype basic, int n) { lead += (owner == s.turn() ? 1 : -1) * n * VALUE[basic]; };
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = s.pieceAt(Position(x, y));
      if (p.isPiece()) add(p.owner(), unpromote(p.ptype()), 1);
    }
  for (Player p : {BLACK, WHITE})
    for (Ptype t : PieceStandOrder) add(p, t, s.countPiecesOnStand(p, t));
  return lead;
}

const char* const USAGE =
    "usage: short_searches [--players P,P,...] [--count N] [--ms MIN,MAX] [--tables N,N,...] [--record CSA]...\n"
    "                      [--seed N] [--threads N] [--kept] [--verbose] [FILE]\n";

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return tools::optionValue(argc, argv, i); };
    if (a == "--players") {
      o.players = bench::searchPlayerNames(a, value());
    } else if (a == "--count") {
      o.count = static_cast<int>(tools::parseInteger(a, value(), 1, 100000000));
    } else if (a == "--ms") {
      const std::vector<int64_t> range = tools::parseIntegerList(a, value(), 0, 3600000);
      if (range.size() != 2 || range[1] < range[0]) throw tools::UsageError("--ms takes MIN,MAX with MIN <= MAX");
      o.minMs = static_cast<int>(range[0]);
      o.maxMs = static_cast<int>(range[1]);
    } else if (a == "--tables") {
      o.tables.clear();
      for (int64_t n : tools::parseIntegerList(a, value(), 0, 999999999)) o.tables.push_back(static_cast<int>(n));
    } else if (a == "--record") {
      o.records.push_back(value());
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(tools::parseInteger(a, value(), 0, 4294967295));
    } else if (a == "--threads") {
      o.threads = static_cast<int>(tools::parseInteger(a, value(), 1, Config::MaxThreads));
    } else if (a == "--kept") {
      o.kept = true;
    } else if (a == "--verbose") {
      tools::setVerbose(true);
    } else if (!a.empty() && a[0] == '-') {
      throw tools::UsageError("unknown option " + a);
    } else if (!o.file.empty()) {
      throw tools::UsageError("more than one FILE");
    } else {
      o.file = a;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runProgram("short_searches", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    // Only positions with a move to find: a finished game's last may have none.
    std::vector<GamePosition> positions;
    for (GamePosition& p : readPositions(o)) {
      GameState game(p.start);
      for (Move m : p.moves) game.playMove(m);
      MoveVector moves;
      move_generator::listLegalMoves(game.state(), moves);
      if (!moves.empty()) positions.push_back(std::move(p));
    }
    if (positions.empty()) throw tools::InputError("no positions with a legal move");
#ifdef KIV_DATA_HOME
    tools::useDataHome(KIV_DATA_HOME);
#endif
    tools::loadMoveRating();
    if (o.threads > 0) Config::setConcurrency(o.threads);
    bool allLegal = true;
    for (const std::string& name : o.players) {
      // One player, or with --kept one for each table size, each with its
      // own counters; a player's first search builds what it keeps.
      struct Searching {
        std::unique_ptr<game_playing::ComputerPlayer> made;
        const search::CountRecorder* counts = nullptr;
        bool searched = false;
      };
      std::vector<Searching> searching(o.kept ? o.tables.size() : 1);
      for (size_t t = 0; t < searching.size(); ++t) {
        searching[t].made = bench::makePlayer(name);
        auto own = std::make_unique<search::CountRecorder>();
        searching[t].counts = own.get();
        auto& player = dynamic_cast<game_playing::SearchPlayer&>(*searching[t].made);
        player.setRecorder(std::move(own));
        if (o.kept) player.setTableLimit(o.tables[t], 0);
      }
      const std::unique_ptr<game_playing::ComputerPlayer> confirmMade = bench::makePlayer(name);
      auto& confirm = dynamic_cast<game_playing::SearchPlayer&>(*confirmMade);
      confirm.setNodeCountHardLimit(100000);
      // Each position's answers are searched again once for each limit.
      std::map<std::tuple<const GamePosition*, unsigned, int>, int32_t> moveValues;
      const auto valueOf = [&](const GamePosition& p, Move m, int limit) {
        const auto key = std::make_tuple(&p, m.intValue(), limit);
        auto known = moveValues.find(key);
        if (known == moveValues.end()) known = moveValues.emplace(key, moveValue(confirm, p, m, limit)).first;
        return known->second;
      };
      // Each position's answer of the longer search.
      std::map<const GamePosition*, Move> longerAnswers;
      std::mt19937 random(o.seed);
      const Thresholds limits(name);
      const int32_t claim = limits.claim;
      int legal = 0, resigned = 0, other = 0, claims = 0, unconfirmed = 0, mateInOne = 0, missed = 0;
      int drawsAhead = 0, drawsLeftBehind = 0;
      // Of each table size: searches, no node searched, values not the
      // move's, near-wins and threats not confirmed, mates in one missed.
      struct BySize {
        int searches = 0, unsearched = 0, unvalued = 0, notTheMoves = 0, nearWins = 0, threats = 0, missed = 0,
            farBelow = 0;
      };
      std::vector<BySize> bySize(o.tables.size());
      BySize all;
      // Of each range of budgets: searches, far-below answers, answers that
      // give a piece away and late ones, and the times of the answers.
      struct ByBudget {
        int searches = 0, farBelow = 0, givenAway = 0, toTheKing = 0, late = 0;
        std::vector<double> ms;
      };
      std::map<size_t, ByBudget> byBudget;
      int givenAway = 0, toTheKing = 0, late = 0;
      double firstMs = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < o.count; ++i) {
        const GamePosition& p = positions[random() % positions.size()];
        const int64_t ms = o.minMs + static_cast<int64_t>(random() % static_cast<unsigned>(o.maxMs - o.minMs + 1));
        const size_t sizeIndex = random() % o.tables.size();
        const int tableSize = o.tables[sizeIndex];
        BySize& size = bySize[sizeIndex];
        const auto add = [&](int BySize::*counter) {
          ++(size.*counter);
          ++(all.*counter);
        };
        add(&BySize::searches);
        GameState game(p.start);
        for (Move m : p.moves) game.playMove(m);
        MoveVector moves;
        move_generator::listLegalMoves(game.state(), moves);
        Searching& searcher = searching[o.kept ? sizeIndex : 0];
        auto& player = dynamic_cast<game_playing::SearchPlayer&>(*searcher.made);
        if (!o.kept) player.setTableLimit(tableSize, 0);
        // The engine lines the search prints: each root move it valued, with
        // its value and line.
        std::ostringstream printed;
        std::streambuf* const shown = std::cout.rdbuf(printed.rdbuf());
        Config::setSearchFlag(true);
        const auto searchStart = std::chrono::steady_clock::now();
        const game_playing::SearchResult r = player.searchForSeconds(game, game_playing::TimeAssigned{ms, ms});
        const double answerMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - searchStart).count();
        Config::setSearchFlag(false);
        std::cout.rdbuf(shown);
        if (i == 0) firstMs = answerMs;
        const bool firstOfPlayer = !searcher.searched;
        searcher.searched = true;
        const search::CountRecorder& counts = *searcher.counts;
        // AlphaBeta3, which prints no engine lines, answers with the value of
        // its last root search that ended, when one did: its own table then
        // holds the root's entry (read before a fresh search empties it).
        const bool engineLines = bench::printsEngineLines(name);
        const bool rootSearchEnded =
            name == "AlphaBeta3" &&
            search::AlphaBeta3::transpositionTable().find(r.key).limit != search::AlphaBeta3Table::NO_LIMIT;
        const uint64_t nodes = counts.nodeCount() + counts.quiescenceCount();
        const auto where = [&] {
          return " at " + p.where + ", " + std::to_string(ms) + " ms, table " + std::to_string(tableSize);
        };
        const Player turn = game.state().turn();
        const int32_t own = turn == BLACK ? r.value : -r.value;
        const bool claimed = own >= claim || own <= -claim;
        const bool confirmed = claimed && claimConfirmed(game, r.move, own > 0);
        if (claimed) {
          ++claims;
          if (!confirmed) {
            ++unconfirmed;
            std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                      << " claims what no check confirms" << where() << "\n";
          }
        }
        const int32_t magnitude = own < 0 ? -own : own;
        if (!claimed && magnitude >= limits.threat && !claimConfirmed(game, r.move, own > 0) &&
            !(magnitude < limits.nearWin && own > 0 && threatHolds(game, r.move))) {
          const bool nearWin = magnitude >= limits.nearWin;
          add(nearWin ? &BySize::nearWins : &BySize::threats);
          std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value << " claims a "
                    << (nearWin ? "near-win" : "threat of mate") << " that no check confirms" << where() << "\n";
        }
        const bool answerLegal = std::find(moves.begin(), moves.end(), r.move) != moves.end();
        const bool mates = answerLegal && matesAtOnce(game.state(), r.move);
        // A mate at once, a declared win and a win or loss the rules or a
        // checkmate search confirm need no search.
        if (nodes == 0 && !mates && r.move != MOVE_DECLARE_WIN && !(claimed && confirmed)) {
          add(&BySize::unsearched);
          std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                    << " is answered with no node searched" << where() << "\n";
        }
        if (std::any_of(moves.begin(), moves.end(), [&](Move m) { return matesAtOnce(game.state(), m); })) {
          ++mateInOne;
          if (!mates && !(own >= claim && confirmed)) {
            ++missed;
            add(&BySize::missed);
            std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                      << " misses a mate in one" << where() << "\n";
          }
        }
        // Draws by repetition: the game's own verdict of each move.
        const auto ends = [&](Move m) { return !game.repetitionTable().isSennichiteAfter(game.state(), m).isNormal(); };
        const auto draws = [&](Move m) { return game.repetitionTable().isSennichiteAfter(game.state(), m).isDraw(); };
        // A move into a position the game had is valued by the repetition
        // rules, as the draws above count; the search after it knows no rule.
        const auto repeats = [&](Move m) {
          return game.repetitionTable().countOccurrences(hash::HashKey(game.state()).afterMove(m)) > 0;
        };
        // A move that no search valued: the answer with its value and line is
        // none of the engine lines (AlphaBeta3: no root search ended), though
        // the side to move had a choice and no rule values the move, nor a
        // confirmed claim (every move loses).
        const bool valued =
            engineLines ? tools::isPrinted(tools::engineLines(printed.str()), r.move, r.value, r.pv, turn)
                        : rootSearchEnded;
        if (answerLegal && moves.size() > 1 && !mates && !ends(r.move) && !repeats(r.move) &&
            !(claimed && confirmed) && !valued) {
          add(&BySize::unvalued);
          std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                    << " is a move no search valued" << where() << "\n";
        }
        if (answerLegal && !mates && !ends(r.move) && !repeats(r.move) && magnitude < limits.threat) {
          // The answer's value differs from what the move is worth by that
          // search to 0 (the quiescence search alone), to 600 and to 1000,
          // each only when the ones before disagree.
          int32_t value = 0;
          const auto differs = [&](int limit) {
            value = valueOf(p, r.move, limit);
            const int32_t valueMagnitude = value < 0 ? -value : value;
            const int32_t difference = r.value > value ? r.value - value : value - r.value;
            return valueMagnitude < limits.threat && difference > 1000 &&
                   difference > std::max(magnitude, valueMagnitude) / 2;
          };
          if (differs(0) && differs(600) && differs(1000)) {
            add(&BySize::notTheMoves);
            std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                      << " is not the move's value, " << value << where() << "\n";
          }
        }
        ByBudget& budget = byBudget[budgetRange(ms)];
        ++budget.searches;
        budget.ms.push_back(answerMs);
        if (!firstOfPlayer && answerMs > 1.25 * static_cast<double>(ms) + 20) {
          ++late;
          ++budget.late;
          std::cout << name << ": " << record::usi::moveToString(r.move) << " came after " << answerMs << " ms"
                    << where() << "\n";
        }
        const auto longerAnswer = [&]() {
          auto longer = longerAnswers.find(&p);
          if (longer == longerAnswers.end()) longer = longerAnswers.emplace(&p, longerAnswerOf(confirm, p)).first;
          return longer->second;
        };
        if (answerLegal && !mates) {
          const PieceMask none;
          const int knight = eval::pieceValue(newPtypeO(BLACK, KNIGHT));
          const auto givesAway = [&](Move m) {
            return eval::StaticExchange::see(game.state(), m, none, none) <= -knight;
          };
          // The longer search's answer is the oracle: it must not do the same.
          const auto countUnlessLonger = [&](const auto& does, int& count, int& inBudget, const char* what) {
            if (!does(r.move)) return;
            const Move best = longerAnswer();
            if (std::find(moves.begin(), moves.end(), best) != moves.end() && does(best)) return;
            ++count;
            ++inBudget;
            std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value << " " << what
                      << " where " << record::usi::moveToString(best) << " does not" << where() << "\n";
          };
          countUnlessLonger(givesAway, givenAway, budget.givenAway, "gives a piece away");
          // The opponent's king takes the moved piece at once, for less than it is worth.
          const auto handsTheKing = [&](Move m) {
            if (eval::StaticExchange::see(game.state(), m, none, none) >= 0) return false;
            state::NumEffectState after(game.state());
            after.makeMove(m);
            MoveVector replies;
            move_generator::listLegalMoves(after, replies);
            return std::any_of(replies.begin(), replies.end(),
                               [&](Move reply) { return reply.ptype() == KING && reply.to() == m.to(); });
          };
          countUnlessLonger(handsTheKing, toTheKing, budget.toTheKing, "hands the king a piece");
        }
        if (answerLegal && !mates && !ends(r.move) && !repeats(r.move)) {
          const Move best = longerAnswer();
          if (best != r.move && std::find(moves.begin(), moves.end(), best) != moves.end()) {
            const auto clamped = [&](int32_t v) { return std::clamp(v, -limits.threat, limits.threat); };
            const int32_t own = clamped(valueOf(p, r.move, 600)), other = clamped(valueOf(p, best, 600));
            const int32_t below = turn == BLACK ? other - own : own - other;
            if (below >= 1500) {
              add(&BySize::farBelow);
              ++budget.farBelow;
              std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value << " is "
                        << below << " below " << record::usi::moveToString(best) << where() << "\n";
            }
          }
        }
        const int lead = materialLead(game.state());
        if (lead >= 5 && answerLegal && draws(r.move)) {
          ++drawsAhead;
          std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                    << " draws by repetition ahead by " << lead << where() << "\n";
        }
        const bool ruleWin = answerLegal && own >= claim && confirmed;
        if (lead <= -5 && !(answerLegal && draws(r.move)) && !ruleWin && std::any_of(moves.begin(), moves.end(), draws)) {
          ++drawsLeftBehind;
          std::cout << name << ": " << record::usi::moveToString(r.move) << " with " << r.value
                    << " leaves a draw by repetition behind by " << -lead << where() << "\n";
        }
        if (answerLegal) {
          ++legal;
        } else if (r.move == MOVE_INVALID) {
          ++resigned;
        } else {
          ++other;
          std::cout << name << ": " << record::usi::moveToString(r.move) << " is not a legal move after "
                    << game.movesPlayed() << " moves, " << ms << " ms, table " << tableSize << "\n";
        }
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::cout << name << "\tsearches " << o.count << "\tbudgets " << o.minMs << "-" << o.maxMs << " ms\tlegal "
                << legal << "\tresigned " << resigned << "\tother " << other << "\tunsearched " << all.unsearched
                << "\tunvalued " << all.unvalued << "\tclaims " << claims << "\tunconfirmed " << unconfirmed
                << "\tnear-wins " << all.nearWins
                << "\tthreats " << all.threats << "\tnot the move's " << all.notTheMoves << "\tmate in one "
                << mateInOne << "\tmissed " << missed << "\tdraws ahead " << drawsAhead << "\tdraws left behind "
                << drawsLeftBehind << "\tfar below " << all.farBelow << "\tgiven away " << givenAway << "\tto the king "
                << toTheKing << "\tlate "
                << late << "\tfirst ms " << firstMs << "\tseconds " << seconds << std::endl;
      for (size_t t = 0; t < o.tables.size(); ++t) {
        const BySize& b = bySize[t];
        std::cout << name << "\ttable " << o.tables[t] << "\tsearches " << b.searches << "\tunsearched "
                  << b.unsearched << "\tunvalued " << b.unvalued << "\tnear-wins " << b.nearWins << "\tthreats "
                  << b.threats
                  << "\tnot the move's " << b.notTheMoves << "\tmissed " << b.missed << "\tfar below " << b.farBelow
                  << std::endl;
      }
      for (auto& [range, b] : byBudget) {
        std::sort(b.ms.begin(), b.ms.end());
        std::cout << name << "\tbudget " << budgetRangeText(range) << "\tsearches " << b.searches << "\tfar below "
                  << b.farBelow << "\tgiven away " << b.givenAway
                  << "\tto the king " << b.toTheKing << "\tlate " << b.late << "\tmedian ms "
                  << b.ms[b.ms.size() / 2] << "\tmax ms " << b.ms.back() << std::endl;
      }
      allLegal = allLegal && other == 0 && all.unsearched == 0 && all.unvalued == 0;
    }
    return allLegal ? 0 : 1;
  });
}
