#include "record/kifu_file.h"

#include "board/move_text.h"
#include "core/csa_error.h"
#include "misc/data_file.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/kisen.h"
#include "record/text_encoding.h"
#include "state/num_effect_state.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <exception>
#include <utility>

namespace {

QString fromShiftJis(const std::string& bytes) {
  return kavrel::gui::fromEucJp(
      kiv::record::encoding::toEucJp(bytes, kiv::record::encoding::SHIFT_JIS));
}

// Milliseconds since 1970 of the file's last change; 0 when it does not exist.
int64_t modificationTime(const QString& name) {
  const QFileInfo info(name);
  if (!info.exists()) return 0;
  return info.lastModified().toMSecsSinceEpoch();
}

bool endsWithPlus(const QString& name) { return name.endsWith(QStringLiteral(".kpf"), Qt::CaseInsensitive); }

}  // namespace

KifuFile::~KifuFile() = default;

bool KifuFile::fileOpens() {
  // Opening a pipe would wait for a writer; a folder holds no record.
  if (const std::string why = kiv::misc::whyNotARegularFile(path_); !why.empty() && QFileInfo::exists(fileName_)) {
    error = QString::fromLocal8Bit(why);
    return false;
  }
  QFile file(fileName_);
  if (file.open(QIODevice::ReadOnly)) return true;
  error = QFileInfo(fileName_).exists() ? file.errorString() : QStringLiteral("no such file");
  return false;
}

template <class Reader, class... Extra>
bool KifuFile::loadOnce(Extra... extra) {
  if (loaded) return true;
  // The readers would say it in their own words, on standard error too.
  if (!fileOpens()) return false;
  try {
    Reader reader(path_, extra...);
    const kiv::state::NumEffectState state = reader.initialEffectState();
    initialState_ = state;
    convertRecord(reader.record());
  } catch (const std::exception& e) {
    error = describeError(e);
    return false;
  }
  error.clear();
  loaded = true;
  return true;
}

RecordPath RecordPath::fromName(const QString& name) {
  return RecordPath(name, QFile::encodeName(name).toStdString());
}

RecordPath RecordPath::fromLibraryPath(const std::string& path) {
  return RecordPath(QFile::decodeName(QByteArray::fromStdString(path)), path);
}

RecordKind recordKindOf(const RecordPath& file) {
  const QString& name = file.name();
  auto ends = [&name](const char* suffix) { return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); };
  if (ends(".csa")) return RecordKind::CSA;
  if (ends(".ki2")) return RecordKind::KI2;
  if (ends(".kifu")) return RecordKind::KAKINOKI;
  if (ends(".kif")) return kiv::record::kakinoki::hasKakinokiSignature(file.path()) ? RecordKind::KAKINOKI : RecordKind::KISEN;
  if (ends(".kpf")) return RecordKind::KISEN;
  return RecordKind::UNKNOWN;
}

std::string KifuFile::toPath(const QString& name) { return RecordPath::fromName(name).path(); }

QString KifuFile::describeError(const std::exception& e) {
  QString text = kavrel::gui::fromEucJp(kiv::record::encoding::excerpt(e.what(), 600));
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
  if (!record.header.empty()) {
    size_t begin = 0;
    while (begin < record.header.size()) {
      size_t end = record.header.find('\n', begin);
      if (end == std::string::npos) end = record.header.size();
      headerLines_.push_back(kavrel::gui::fromEucJp(record.header.substr(begin, end - begin)));
      begin = end + 1;
    }
  }
  for (const std::string& c : rawComments) comments_.push_back(kavrel::gui::fromEucJp(c));
}

QString KifuFile::neighbour(const char* filter, int step) const {
  const QFileInfo info(fileName_);
  const QDir dir(info.absolutePath());
  const QStringList entries = dir.entryList(QStringList() << QString::fromLatin1(filter), QDir::AllEntries | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase);
  const int at = entries.indexOf(info.fileName());
  if (at < 0) return QString();
  const int other = at + step;
  if (other < 0 || other >= entries.size()) return QString();
  return dir.absolutePath() + QStringLiteral("/") + entries[other];
}

// ---------------------------------------------------------------- CsaFile
bool CsaFile::load() {
  if (loaded) return true;
  if (!loadOnce<kiv::record::csa::CsaFile>()) return false;
  modified = modificationTime(fileName_);
  return true;
}

bool CsaFile::reloadIfChanged() {
  const QFileInfo info(fileName_);
  if (!info.exists()) return false;
  const int64_t t = modificationTime(fileName_);
  if (t <= modified) return false;
  QFile file(fileName_);
  // Not read: tried again next time (the reason is the same until it is not).
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    error = info.isDir() ? QStringLiteral("it is a folder") : file.errorString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  try {
    kiv::record::csa::CsaText text(bytes.toStdString());
    convertRecord(text.record());
  } catch (const std::exception& e) {
    const bool unfinished = !bytes.isEmpty() && !bytes.endsWith('\n');
    if (unfinished && (t != unfinishedTime || bytes.size() != unfinishedSize)) {
      // Maybe still being written: the next look decides.
      unfinishedTime = t;
      unfinishedSize = bytes.size();
      error.clear();
      return false;
    }
    modified = t;
    error = describeError(e);
    return false;
  }
  modified = t;
  unfinishedTime = unfinishedSize = -1;
  error.clear();
  return true;
}

KifuFile* CsaFile::nextFile() { return neighbourFile<CsaFile>("*.csa", 1); }

KifuFile* CsaFile::prevFile() { return neighbourFile<CsaFile>("*.csa", -1); }

// ---------------------------------------------------------------- Ki2File
bool Ki2File::load() { return loadOnce<kiv::record::ki2::Ki2File>(false); }

KifuFile* Ki2File::nextFile() { return neighbourFile<Ki2File>("*.ki2", 1); }

KifuFile* Ki2File::prevFile() { return neighbourFile<Ki2File>("*.ki2", -1); }

// ---------------------------------------------------------------- KakinokiFile
bool KakinokiFile::load() { return loadOnce<kiv::record::kakinoki::KakinokiFile>(); }

// A UTF-8 record (".kifu") walks among its own kind.
const char* KakinokiFile::filter() const {
  return fileName_.endsWith(QStringLiteral(".kifu"), Qt::CaseInsensitive) ? "*.kifu" : "*.kif";
}

KifuFile* KakinokiFile::nextFile() { return neighbourFile<KakinokiFile>(filter(), 1); }

KifuFile* KakinokiFile::prevFile() { return neighbourFile<KakinokiFile>(filter(), -1); }

// ---------------------------------------------------------------- KisenFile
QString KisenFile::ipxFileName(const QString& name) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("\\.(kif|kpf)$"), QRegularExpression::CaseInsensitiveOption).match(name);
  if (m.hasMatch()) {
    const bool upper = m.captured(1) == m.captured(1).toUpper();
    return name.left(m.capturedStart()) + (upper ? QStringLiteral(".IPX") : QStringLiteral(".ipx"));
  }
  // Never the database itself: its players would be read from its moves.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const bool suffix = dot > name.lastIndexOf(QLatin1Char('/')) + 1;
  const QString index = (suffix ? name.left(dot) : name) + QStringLiteral(".ipx");
  return index == name ? name + QStringLiteral(".ipx") : index;
}

QString KisenFile::indexProblem(const QString& ipxName) {
  const QFileInfo info(ipxName);
  if (!info.exists()) return QStringLiteral("no such file");
  if (info.isDir()) return QStringLiteral("it is a folder");
  QFile file(ipxName);
  return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

int KisenFile::numberOfGames(const QString& name) {
  try {
    if (endsWithPlus(name)) return kiv::record::KisenPlusFile(toPath(name)).size();
    return kiv::record::KisenFile(toPath(name)).size();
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
    kiv::record::KisenIpxFile ipx(toPath(ipxName));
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
