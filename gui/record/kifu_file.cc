#include "record/kifu_file.h"

#include "board/move_text.h"
#include "core/csa_error.h"
#include "core/tables.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/file_name.h"
#include "record/ki2.h"
#include "record/kisen.h"
#include "record/record_file.h"
#include "record/text_encoding.h"
#include "state/num_effect_state.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

QString fromShiftJis(const std::string& bytes) {
  return kavrel::gui::fromEucJp(
      kiv::record::encoding::toEucJp(bytes, kiv::record::encoding::SHIFT_JIS));
}

// The CSA name of a piece kind named as the position's own messages name
// it ("BISHOP", "PBISHOP"): its unpromoted kind's ("KA"); empty for none.
QString csaKind(const QString& name) {
  for (int t = 0; t < kiv::PTYPE_SIZE; ++t)
    if (name == QLatin1String(kiv::ptypeTable.name[t]) && kiv::isPiece(static_cast<kiv::Ptype>(t)))
      return QString::fromLatin1(kiv::ptypeTable.csaName[kiv::unpromote(static_cast<kiv::Ptype>(t))]);
  return QString();
}

// The position's refusal of a piece placed on it, as a person would say it.
QString placementFault(const QString& why, const QString& name) {
  const QString kind = csaKind(name);
  if (why == QLatin1String("maybe too many pieces"))
    return kind == QLatin1String("OU") ? QStringLiteral("a second king of one side")
                                       : QStringLiteral("more pieces of the kind %1 than a game has").arg(kind);
  if (why == QLatin1String("square is not empty")) return QStringLiteral("a second piece on one square");
  if (why == QLatin1String("promoted piece in hand")) return QStringLiteral("a promoted piece in hand");
  return QStringLiteral("a piece that cannot be placed: %1").arg(name);
}

bool endsWithPlus(const QString& name) { return name.endsWith(QStringLiteral(".kpf"), Qt::CaseInsensitive); }

// Why a file of fixed-size records (a Kisen database or index) cannot be
// read, in the words the library reads it with; empty when it can. A pipe
// is not waited on.
QString whyNoBlockFile(const QString& name, const std::string& path) {
  if (const QString why = kavrel::gui::whyNotReadable(name); !why.isEmpty()) return why;
  return kavrel::gui::decodeFileName(kiv::record::whyNoRecordBlockFile(path));
}

}  // namespace

KifuFile::~KifuFile() = default;

bool KifuFile::fileOpens() {
  error = whyNoBlockFile(fileName_, path_);
  return error.isEmpty();
}

QString KifuFile::readFailure(const std::string& reason, bool read) const {
  // A file that could not be read at all: why, as the viewer says it.
  if (!read)
    if (const QString why = kavrel::gui::whyNotReadable(fileName_); !why.isEmpty()) return why;
  return describeReason(reason);
}

template <class Stream>
bool KifuFile::loadOnce() {
  if (loaded) return true;
  kiv::record::Record record;
  std::string reason;
  bool read = false;
  if (!kiv::record::loadRecordFile<Stream>(path_, record, reason, &read)) {
    error = readFailure(reason, read);
    return false;
  }
  initialState_ = record.initialEffectState();
  convertRecord(record);
  error.clear();
  loaded = true;
  return true;
}

RecordPath RecordPath::fromName(const QString& name) {
  return RecordPath(name, kavrel::gui::encodeFileName(name));
}

RecordPath RecordPath::fromLibraryPath(const std::string& path) {
  return RecordPath(kavrel::gui::decodeFileName(path), path);
}

RecordKind recordKindOf(const RecordPath& file) {
  const QString& name = file.name();
  auto ends = [&name](const char* suffix) { return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); };
  if (ends(".csa")) return RecordKind::CSA;
  if (ends(".ki2")) return RecordKind::KI2;
  if (ends(".kifu")) return RecordKind::KAKINOKI;
  // A ".kif" that starts like a Kakinoki record is one, and so is one that
  // can be no Kisen database, whatever it starts with.
  if (ends(".kif"))
    return kiv::record::kakinoki::hasKakinokiSignature(file.path()) ||
                   !kiv::record::KisenFile::mayBeDatabase(file.path())
               ? RecordKind::KAKINOKI
               : RecordKind::KISEN;
  if (ends(".kpf")) return RecordKind::KISEN;
  return RecordKind::UNKNOWN;
}

QString KifuFile::describeError(const std::exception& e) { return describeReason(e.what()); }

QString KifuFile::describeReason(const std::string& reason) {
  QString text = kavrel::gui::fromEucJp(kiv::record::encoding::excerpt(reason, 600));
  // The CSA notation's own errors, as a person would say them.  A NUL in
  // place of the owner is lost from the message, whose text ends there.
  static const QRegularExpression owner(QStringLiteral("^not a csa PlayerCharacter (.?)(?= at line |$)"),
                                        QRegularExpression::DotMatchesEverythingOption);
  if (const QRegularExpressionMatch m = owner.match(text); m.hasMatch()) {
    const QString character = m.captured(1).isEmpty() ? QStringLiteral("\\0") : kavrel::gui::visibleText(m.captured(1));
    text.replace(0, m.capturedEnd(), QStringLiteral("\"%1\" stands where + or - belongs").arg(character));
  }
  static const std::pair<QRegularExpression, QString> words[] = {
      {QRegularExpression(QStringLiteral("^unknown std::string in csa::strToPtype (\\S*)")),
       QStringLiteral("no piece is called \"\\1\"")},
      {QRegularExpression(QStringLiteral("^not a csa square in csa::strToPosition (\\S*)")),
       QStringLiteral("\"\\1\" is not a square")},
      {QRegularExpression(QStringLiteral("^unknown character in csaParseLine")),
       QStringLiteral("a line of no CSA kind")},
  };
  for (const auto& [pattern, replacement] : words) text.replace(pattern, replacement);
  // The position's own refusals.
  static const QRegularExpression placement(QStringLiteral("^kiv::SimpleState::setPiece! (.+) (\\w+) (Position\\(\\d+\\)|OFF) [+-]"));
  if (const QRegularExpressionMatch m = placement.match(text); m.hasMatch())
    text.replace(0, m.capturedEnd(), placementFault(m.captured(1), m.captured(2)));
  static const QRegularExpression twoPawns(QStringLiteral("^2FU!"));
  text.replace(twoPawns, QStringLiteral("two unpromoted pawns of one side on a file"));
  // The rest may quote the file's bytes: nothing of them breaks the line.
  return kavrel::gui::visibleText(text);
}

void KifuFile::convertRecord(const kiv::record::Record& record) {
  moves_.clear();
  times_.clear();
  analysisInfos_.clear();
  comments_.clear();
  headerLines_.clear();
  std::vector<std::string> rawComments;
  record.collectMainLine(moves_, times_, rawComments, analysisInfos_);
  blackName = kavrel::gui::fromEucJp(record.playerName(kiv::BLACK));
  whiteName = kavrel::gui::fromEucJp(record.playerName(kiv::WHITE));
  size_t begin = 0;
  while (begin < record.header.size() && headerLines_.size() < MAX_HEADER_LINES) {
    size_t end = record.header.find('\n', begin);
    if (end == std::string::npos) end = record.header.size();
    headerLines_.push_back(kavrel::gui::fromEucJp(record.header.substr(begin, end - begin)));
    begin = end + 1;
  }
  if (begin < record.header.size()) {
    // A header of millions of lines would take the list minutes and
    // gigabytes to fill.
    const auto left = std::count(record.header.begin() + begin, record.header.end(), '\n') + 1;
    headerLines_.push_back(QStringLiteral("(%1 more header lines not shown)").arg(left));
  }
  for (const std::string& c : rawComments) comments_.push_back(kavrel::gui::fromEucJp(c));
}

QString KifuFile::neighbour(const char* suffix, int step) const {
  const QString folder = kavrel::gui::absoluteFolderOf(fileName_);
  const QStringList entries = kavrel::gui::folderEntries(folder, {suffix});
  const qsizetype at = entries.indexOf(kavrel::gui::entryName(fileName_));
  if (at < 0) return QString();
  const qsizetype other = at + step;
  if (other < 0 || other >= entries.size()) return QString();
  return kavrel::gui::joinFileName(folder, entries[other]);
}

// ---------------------------------------------------------------- CsaFile
bool CsaFile::load() {
  if (loaded) return true;
  if (!loadOnce<kiv::record::csa::InputStream>()) return false;
  modified = kavrel::gui::modifiedMilliseconds(fileName_);
  return true;
}

bool CsaFile::reloadIfChanged() {
  if (!kavrel::gui::fileExists(fileName_)) return false;
  const int64_t t = kavrel::gui::modifiedMilliseconds(fileName_);
  if (t <= modified) return false;
  std::string bytes, reason;
  bool read = false;
  if (!kiv::record::readRecordFile(path_, bytes, reason, &read)) {
    // Not read (a folder, a pipe, no permission): tried again next time.
    // Refused for its bytes: looked at again once it changes.
    if (read) modified = t;
    error = readFailure(reason, read);
    return false;
  }
  kiv::record::Record record;
  if (!kiv::record::loadRecordText<kiv::record::csa::InputStream>(bytes, record, reason)) {
    const auto size = static_cast<int64_t>(bytes.size());
    const bool unfinished = !bytes.empty() && bytes.back() != '\n';
    if (unfinished && (t != unfinishedTime || size != unfinishedSize)) {
      // Maybe still being written: the next look decides.
      unfinishedTime = t;
      unfinishedSize = size;
      error.clear();
      return false;
    }
    modified = t;
    error = describeReason(reason);
    return false;
  }
  convertRecord(record);
  modified = t;
  unfinishedTime = unfinishedSize = -1;
  error.clear();
  return true;
}

KifuFile* CsaFile::nextFile() { return neighbourFile<CsaFile>(".csa", 1); }

KifuFile* CsaFile::prevFile() { return neighbourFile<CsaFile>(".csa", -1); }

// ---------------------------------------------------------------- Ki2File
bool Ki2File::load() { return loadOnce<kiv::record::ki2::InputStream>(); }

KifuFile* Ki2File::nextFile() { return neighbourFile<Ki2File>(".ki2", 1); }

KifuFile* Ki2File::prevFile() { return neighbourFile<Ki2File>(".ki2", -1); }

// ---------------------------------------------------------------- KakinokiFile
bool KakinokiFile::load() { return loadOnce<kiv::record::kakinoki::InputStream>(); }

// A UTF-8 record (".kifu") walks among its own kind.
const char* KakinokiFile::suffix() const {
  return fileName_.endsWith(QStringLiteral(".kifu"), Qt::CaseInsensitive) ? ".kifu" : ".kif";
}

KifuFile* KakinokiFile::nextFile() { return neighbourFile<KakinokiFile>(suffix(), 1); }

KifuFile* KakinokiFile::prevFile() { return neighbourFile<KakinokiFile>(suffix(), -1); }

// ---------------------------------------------------------------- KisenFile
QString KisenFile::ipxFileName(const QString& name) {
  // Compared as it stands: a regular expression matches no name that holds
  // a byte that is no text.
  const QString last = name.right(4);
  if (last.compare(QLatin1String(".kif"), Qt::CaseInsensitive) == 0 ||
      last.compare(QLatin1String(".kpf"), Qt::CaseInsensitive) == 0) {
    const bool upper = last == last.toUpper();
    return name.left(name.size() - 4) + (upper ? QStringLiteral(".IPX") : QStringLiteral(".ipx"));
  }
  // Never the database itself: its players would be read from its moves.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const bool suffix = dot > name.lastIndexOf(QLatin1Char('/')) + 1;
  const QString index = (suffix ? name.left(dot) : name) + QStringLiteral(".ipx");
  return index == name ? name + QStringLiteral(".ipx") : index;
}

QString KisenFile::indexProblem(const QString& ipxName) { return whyNoBlockFile(ipxName, kavrel::gui::encodeFileName(ipxName)); }

int KisenFile::numberOfGames(const QString& name) {
  try {
    if (endsWithPlus(name)) return kiv::record::KisenPlusFile(kavrel::gui::encodeFileName(name)).size();
    return kiv::record::KisenFile(kavrel::gui::encodeFileName(name)).size();
  } catch (const std::exception&) {
    return -1;
  }
}

bool KisenFile::load() {
  if (loaded) return true;
  if (!fileOpens()) return false;
  // The players come from the index beside the database: without it the
  // database is not read.
  const QString ipxName = ipxFileName(fileName_);
  if (const QString problem = indexProblem(ipxName); !problem.isEmpty()) {
    error = QStringLiteral("its index %1 cannot be read: %2").arg(ipxName, problem);
    return false;
  }
  kiv::stl::vector<kiv::Move> newMoves;
  std::vector<int> newTimes;
  kiv::state::SimpleState start;
  QString black, white;
  try {
    if (index < 0) throw kiv::record::csa::CsaIOError("no game with a negative number");
    if (endsWithPlus(fileName_)) {
      kiv::record::KisenPlusFile db(path_);
      if (index >= db.size()) throw kiv::record::csa::CsaIOError("no such game in the database");
      db.readGameMoves(static_cast<size_t>(index), newMoves, newTimes);
      start = db.initialState();
    } else {
      kiv::record::KisenFile db(path_);
      if (index >= db.size()) throw kiv::record::csa::CsaIOError("no such game in the database");
      newMoves = db.readGameMoves(static_cast<size_t>(index));
      newTimes.assign(newMoves.size(), 1);
      start = kiv::state::NumEffectState(db.initialState());
    }
    kiv::record::KisenIpxFile ipx(kavrel::gui::encodeFileName(ipxName));
    if (index < ipx.size()) {
      black = fromShiftJis(ipx.readPlayerName(static_cast<size_t>(index), kiv::BLACK));
      white = fromShiftJis(ipx.readPlayerName(static_cast<size_t>(index), kiv::WHITE));
    }
  } catch (const std::exception& e) {
    error = describeError(e);
    return false;
  }
  moves_ = std::move(newMoves);
  times_ = std::move(newTimes);
  initialState_ = start;
  blackName = black;
  whiteName = white;
  error.clear();
  loaded = true;
  return true;
}

KifuFile* KisenFile::nextFile() {
  const int games = numberOfGames(fileName_);
  if (games < 0 || index >= games - 1) return nullptr;
  return new KisenFile(fileName_, index + 1);
}

KifuFile* KisenFile::prevFile() {
  if (numberOfGames(fileName_) < 0 || index <= 0) return nullptr;
  return new KisenFile(fileName_, index - 1);
}
