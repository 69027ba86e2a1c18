#include "record/characters.h"

#include "record/kanji.h"

namespace kiv::record {
namespace {

#define KIV_PTYPE_TEXTS                                                                                       \
  kanji::DOT, "+E", kanji::PPAWN, kanji::PLANCE, kanji::PKNIGHT, kanji::PSILVER, kanji::PBISHOP, kanji::PROOK, \
      kanji::KING, kanji::GOLD, kanji::PAWN, kanji::LANCE, kanji::KNIGHT, kanji::SILVER, kanji::BISHOP, kanji::ROOK
struct Texts {
  std::string ranks[10] = {"",
                           kanji::RANK_1, kanji::RANK_2, kanji::RANK_3, kanji::RANK_4, kanji::RANK_5,
                           kanji::RANK_6, kanji::RANK_7, kanji::RANK_8, kanji::RANK_9};
  std::string files[10] = {"",
                           kanji::FILE_1, kanji::FILE_2, kanji::FILE_3, kanji::FILE_4, kanji::FILE_5,
                           kanji::FILE_6, kanji::FILE_7, kanji::FILE_8, kanji::FILE_9};
  std::string ptypes[32] = {KIV_PTYPE_TEXTS, KIV_PTYPE_TEXTS};
  // Out-of-range indices are caller errors; they get the empty text rather
  // than a read outside the tables.
  std::string empty;
};
#undef KIV_PTYPE_TEXTS

// Built on first use and never destroyed, as threads may still write move
// text while the process ends.
const Texts& texts() {
  static const Texts& t = *new Texts();
  return t;
}

}  // namespace

Characters::~Characters() = default;

const std::string& StandardCharacters::rankText(int y) const {
  return y >= 0 && y < 10 ? texts().ranks[y] : texts().empty;
}
const std::string& StandardCharacters::fileText(int x) const {
  return x >= 0 && x < 10 ? texts().files[x] : texts().empty;
}
const std::string& StandardCharacters::ptypeText(int index) const {
  return index >= 0 && index < 32 ? texts().ptypes[index] : texts().empty;
}

}  // namespace kiv::record
