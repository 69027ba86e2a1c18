#include "network/http_window.h"

#include "board/move_text.h"
#include "misc/data_file.h"
#include "network/prompts.h"
#include "record/file_name.h"
#include "record/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslSocket>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

namespace {

// A reason phrase as the server meant it: Qt reads its bytes as Latin-1,
// and most servers send UTF-8.
QString reasonPhrase(QNetworkReply* reply) {
  const QByteArray bytes = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

QString HttpWindow::lastUrl = QStringLiteral("http://localhost/record.csa");
int HttpWindow::transferTimeoutMs = 30000;

HttpWindow::HttpWindow(QWidget* parent) : QDialog(parent) {
  setModal(true);
  urlEdit = new QLineEdit(lastUrl, this);
  urlLabel = new QLabel(tr("&URL:"), this);
  urlLabel->setBuddy(urlEdit);
  statusLabel = new QLabel(tr("Please enter the URL of a csa file"), this);
  statusLabel->setTextFormat(Qt::PlainText);
  quitButton = new QPushButton(tr("Cancel"), this);
  downloadButton = new QPushButton(tr("Open"), this);
  downloadButton->setDefault(true);
  http = new QNetworkAccessManager(this);

  connect(urlEdit, &QLineEdit::textChanged, this, &HttpWindow::enableDownloadButton);
  connect(http, &QNetworkAccessManager::authenticationRequired, this, &HttpWindow::provideCredentials);
  connect(downloadButton, &QPushButton::clicked, this, &HttpWindow::downloadFile);
  connect(quitButton, &QPushButton::clicked, this, [this] {
    // A running download stops with the window.
    if (reply) stopDownload();
    reject();
  });

  auto* top = new QHBoxLayout;
  top->addWidget(urlLabel);
  top->addWidget(urlEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(downloadButton);
  buttons->addWidget(quitButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(statusLabel);
  layout->addLayout(buttons);

  setWindowTitle(tr("HTTP"));
  urlEdit->setFocus();
}

HttpWindow::~HttpWindow() {
  if (reply) stopDownload();
}

QString HttpWindow::savedPath() const { return kavrel::gui::joinFileName(directory, fileName); }

QString HttpWindow::safeFileName(const QUrl& url) {
  const QString name = url.fileName(QUrl::FullyDecoded);
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral("..")) ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    return QString();
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return QString();
  return name;
}

void HttpWindow::enableDownloadButton() { downloadButton->setEnabled(!urlEdit->text().isEmpty()); }

void HttpWindow::setStatus(const QString& text) { statusLabel->setText(kavrel::gui::visibleText(text)); }

void HttpWindow::refuse(const QString& text) {
  setStatus(text);
  prompts::inform(this, tr("HTTP"), kavrel::gui::visibleText(text));
}

bool HttpWindow::ask(const QString& question) {
  return prompts::ask(this, tr("HTTP"), kavrel::gui::visibleText(question));
}

void HttpWindow::downloadFile() {
  if (reply) return;
  const QUrl url(urlEdit->text().trimmed());
  lastUrl = url.toString(QUrl::RemovePassword);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
    refuse(tr("Cannot open %1: only http and https URLs are supported.").arg(url.toString(QUrl::RemovePassword)));
    return;
  }
  if (scheme == QStringLiteral("https") && !QSslSocket::supportsSsl()) {
    refuse(tr("Cannot open %1: https is not available on this system.").arg(url.toString(QUrl::RemovePassword)));
    return;
  }
  const QString name = url.fileName(QUrl::FullyDecoded);
  fileName = safeFileName(url);
  if (fileName.isEmpty()) {
    refuse(tr("Unable to save the file %1: %2.")
               .arg(name, tr("a downloaded file needs a plain name, not empty, without a leading dot or \"..\"")));
    return;
  }
  user = url.userName(QUrl::FullyDecoded);
  password = url.password(QUrl::FullyDecoded);
  credentialsGiven = false;
  if (!user.isEmpty() && scheme == QStringLiteral("http") &&
      !ask(tr("The user name and password of this URL would go to the server unencrypted over http. "
              "Send them?"))) {
    password.clear();
    setStatus(tr("Nothing was sent."));
    return;
  }
  directory = kavrel::gui::currentFolder();
  QString path, linkTo;
  bool exists = false;
  const QString why = whyNotSaved(path, linkTo, exists);
  if (!why.isEmpty()) {
    refuse(tr("Unable to save the file %1: %2.").arg(fileName, why));
    return;
  }
  const QString question =
      linkTo.isEmpty()
          ? tr("%1 already exists in the current directory. Replace it?").arg(fileName)
          : tr("%1 already exists in the current directory as a link to %2. Replace %2?").arg(fileName, linkTo);
  if (exists && !ask(question)) {
    setStatus(tr("Nothing was downloaded."));
    return;
  }
  body.clear();

  QUrl target = url;
  target.setUserInfo(QString());
  QNetworkRequest request(target);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // A server that stops sending ends the download.
  request.setTransferTimeout(transferTimeoutMs);
  aborted = false;
  reply = http->get(request);
  connect(reply, &QNetworkReply::metaDataChanged, this, &HttpWindow::readResponseHeader);
  connect(reply, &QNetworkReply::readyRead, this, &HttpWindow::readBody);
  connect(reply, &QNetworkReply::downloadProgress, this, &HttpWindow::updateDataReadProgress);
  connect(reply, &QNetworkReply::finished, this, &HttpWindow::httpRequestFinished);

  progress = new QProgressDialog(this);
  progress->setWindowTitle(tr("HTTP"));
  auto* label = new QLabel(progress);
  label->setTextFormat(Qt::PlainText);
  progress->setLabel(label);
  progress->setLabelText(kavrel::gui::visibleText(tr("Downloading %1.").arg(fileName)));
  connect(progress, &QProgressDialog::canceled, this, &HttpWindow::cancelDownload);
  downloadButton->setEnabled(false);
}

void HttpWindow::provideCredentials(QNetworkReply* r, QAuthenticator* authenticator) {
  // Asked once: a second request means the server refused them.
  if (r != reply || user.isEmpty() || credentialsGiven) return;
  credentialsGiven = true;
  authenticator->setUser(user);
  authenticator->setPassword(password);
}

void HttpWindow::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes) {
  if (aborted || !progress) return;
  progress->setMaximum(static_cast<int>(std::min<qint64>(totalBytes, MAX_BYTES)));
  progress->setValue(static_cast<int>(std::min<qint64>(bytesRead, MAX_BYTES)));
}

void HttpWindow::readResponseHeader() {
  if (aborted || !reply) return;
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A request for a login is answered by the credentials, if any, and the
  // request is sent again; the end of the reply tells whether that worked.
  if (!code.isValid() || code.toInt() == 401) return;
  if (code.toInt() != 200) {
    fail(tr("Download failed: %1.").arg(reasonPhrase(reply)));
    return;
  }
  if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MAX_BYTES)
    fail(tr("Download failed: %1.").arg(tr("the file is larger than %1 bytes").arg(MAX_BYTES)));
}

void HttpWindow::readBody() {
  if (aborted || !reply) return;
  const QByteArray bytes = reply->readAll();
  if (body.size() + bytes.size() > MAX_BYTES) {
    fail(tr("Download failed: %1.").arg(tr("the file is larger than %1 bytes").arg(MAX_BYTES)));
    return;
  }
  body += bytes;
}

QString HttpWindow::whyNotSaved(QString& savedTo, QString& linkTo, bool& exists) const {
  const QString path = savedPath();
  kiv::misc::ReplaceTarget target;
  std::string why;
  if (!kiv::misc::findReplaceTarget(kavrel::gui::encodeFileName(path), target, why))
    return kavrel::gui::decodeFileName(why);
  savedTo = kavrel::gui::decodeFileName(target.path);
  exists = target.exists;
  linkTo.clear();
  if (savedTo != path) {
    // The window saves to the current directory: a link may lead within it only.
    const QString folder = kavrel::gui::canonicalFileName(directory);
    const QString here = kavrel::gui::joinFileName(folder, QString());  // with its final '/'
    const QString real = kavrel::gui::canonicalFileName(savedTo);
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(here))
      return tr("it is a link to a file outside the current directory: %1").arg(real.isEmpty() ? savedTo : real);
    linkTo = real.mid(here.size());
  }
  // Known before the request: the new file is made beside the one it replaces.
  const QString holder = kavrel::gui::absoluteFolderOf(savedTo);
  if (::faccessat(AT_FDCWD, kavrel::gui::encodeFileName(holder).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return tr("cannot create a file in the folder %1: %2").arg(holder, QString::fromLocal8Bit(std::strerror(errno)));
  return QString();
}

QString HttpWindow::whyNotWhole(QNetworkReply* r) const {
  if (body.isEmpty()) {
    // Qt reads a chunk size it cannot parse as the end of the body.
    return r->rawHeader("Transfer-Encoding").toLower().contains("chunked")
               ? tr("the chunked answer held no data, or its chunks were broken")
               : tr("the answer has no body");
  }
  // Counted here: a connection reset may end a reply as if it were complete.
  // Qt unpacks a compressed body, whose length counts the packed bytes.
  bool known = false;
  const qint64 length = r->rawHeader("Content-Length").trimmed().toLongLong(&known);
  const QByteArray encoding = r->rawHeader("Content-Encoding").trimmed().toLower();
  if (known && (encoding.isEmpty() || encoding == "identity") && body.size() != length)
    return tr("the answer ended after %1 of its %2 bytes").arg(body.size()).arg(length);
  return QString();
}

// The answer was refused: nothing is kept and the window stays for another try.
void HttpWindow::fail(const QString& text) {
  stopDownload();
  refuse(text);
}

void HttpWindow::stopDownload() {
  aborted = true;
  if (QNetworkReply* r = reply) {
    reply = nullptr;
    r->disconnect(this);
    // A reply that failed already is closed by its deletion.
    if (r->error() == QNetworkReply::NoError) r->abort();
    r->deleteLater();
  }
  body = QByteArray();
  closeProgress();
  downloadButton->setEnabled(!urlEdit->text().isEmpty());
}

void HttpWindow::closeProgress() {
  if (!progress) return;
  progress->disconnect(this);
  progress->hide();
  progress->deleteLater();
  progress = nullptr;
}

void HttpWindow::cancelDownload() {
  setStatus(tr("Download canceled."));
  stopDownload();
  reject();
}

QString HttpWindow::failureReason(QNetworkReply* r) {
  // Only the transfer timeout cancels a reply this window still holds.
  if (r->error() == QNetworkReply::OperationCanceledError)
    return tr("the transfer timed out (no data came for %1 s)").arg(transferTimeoutMs / 1000.0);
  const QString text = r->errorString();
  // Qt refuses compressed data that unpacks to far more than was sent
  // without saying why.
  if (r->error() == QNetworkReply::UnknownContentError && !r->rawHeader("Content-Encoding").isEmpty() &&
      text.trimmed().endsWith(QLatin1Char(':')))
    return tr("the compressed answer was refused: it would unpack to far more than was sent");
  return text;
}

void HttpWindow::httpRequestFinished() {
  QNetworkReply* r = reply;
  if (!r) return;
  if (r->isOpen()) readBody();
  if (!reply) return;  // given up while reading the rest
  reply = nullptr;
  r->disconnect(this);
  r->deleteLater();
  closeProgress();
  const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString broken = r->error() == QNetworkReply::NoError && code == 200 ? whyNotWhole(r) : QString();
  if (r->error() != QNetworkReply::NoError || code != 200 || !broken.isEmpty()) {
    const QString reason = r->error() != QNetworkReply::NoError ? failureReason(r)
                           : code != 200                        ? reasonPhrase(r)
                                                                : broken;
    stopDownload();
    refuse(tr("Download failed: %1.").arg(reason));
    reject();
    return;
  }
  QString reason;
  const bool saved = save(reason);
  body = QByteArray();
  downloadButton->setEnabled(!urlEdit->text().isEmpty());
  if (!saved) {
    refuse(tr("Unable to save the file %1: %2.").arg(fileName, reason));
    reject();
    return;
  }
  setStatus(tr("Downloaded %1 to current directory.").arg(fileName));
  accept();
}

bool HttpWindow::save(QString& reason) const {
  // Looked at again: the directory may have changed while the answer came.
  QString path, linkTo;
  bool exists = false;
  reason = whyNotSaved(path, linkTo, exists);
  return reason.isEmpty() && kavrel::gui::saveWholeFile(path, body, reason);
}
