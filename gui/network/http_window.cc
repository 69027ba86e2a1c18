#include "network/http_window.h"

#include "board/move_text.h"
#include "misc/data_file.h"
#include "network/prompts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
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
// and most servers send UTF-8. Escaped, since it is server text.
QString reasonPhrase(QNetworkReply* reply) {
  const QByteArray bytes = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  return kavrel::gui::visibleText(utf8.hasError() ? QString::fromLatin1(bytes) : text);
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

QString HttpWindow::savedPath() const { return QDir(directory).absoluteFilePath(fileName); }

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

void HttpWindow::refuse(const QString& text) {
  statusLabel->setText(text);
  prompts::inform(this, tr("HTTP"), text);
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
      !prompts::ask(this, tr("HTTP"),
                    tr("The user name and password of this URL would go to the server unencrypted over http. "
                       "Send them?"))) {
    password.clear();
    statusLabel->setText(tr("Nothing was sent."));
    return;
  }
  directory = QDir::currentPath();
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
  if (exists && !prompts::ask(this, tr("HTTP"), question)) {
    statusLabel->setText(tr("Nothing was downloaded."));
    return;
  }
  received = 0;
  file = new QSaveFile(path, this);
  // Unbuffered, so that a short write (a full disk) is seen when it happens:
  // a buffered one would be committed cut short.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    const QString reason = file->errorString();
    delete file;
    file = nullptr;
    refuse(tr("Unable to save the file %1: %2.").arg(fileName, reason));
    return;
  }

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
  progress->setLabelText(tr("Downloading %1.").arg(fileName));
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
  if (aborted || !reply || !file) return;
  const QByteArray bytes = reply->readAll();
  if (received + bytes.size() > MAX_BYTES) {
    fail(tr("Download failed: %1.").arg(tr("the file is larger than %1 bytes").arg(MAX_BYTES)));
    return;
  }
  if (!store(bytes)) fail(tr("Unable to save the file %1: %2.").arg(fileName, file->errorString()));
}

bool HttpWindow::store(const QByteArray& bytes) {
  // A write the disk cannot take whole stops short without a reason; the
  // next one fails with it.
  for (qint64 at = 0; at < bytes.size();) {
    const qint64 n = file->write(bytes.constData() + at, bytes.size() - at);
    if (n <= 0) return false;
    at += n;
    received += n;
  }
  return true;
}

QString HttpWindow::whyNotSaved(QString& savedTo, QString& linkTo, bool& exists) const {
  const QString path = savedPath();
  kiv::misc::ReplaceTarget target;
  std::string why;
  if (!kiv::misc::findReplaceTarget(QFile::encodeName(path).toStdString(), target, why))
    return QString::fromLocal8Bit(why);
  savedTo = QFile::decodeName(QByteArray::fromStdString(target.path));
  exists = target.exists;
  linkTo.clear();
  if (savedTo == path) return QString();
  // The window saves to the current directory: a link may lead within it only.
  const QDir here(QDir(directory).canonicalPath());
  const QString real = QFileInfo(savedTo).canonicalFilePath();
  const QString relative = here.relativeFilePath(real);
  if (real.isEmpty() || relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")) ||
      QDir::isAbsolutePath(relative))
    return tr("it is a link to a file outside the current directory: %1").arg(real.isEmpty() ? savedTo : real);
  linkTo = relative;
  return QString();
}

QString HttpWindow::whyNotWhole(QNetworkReply* r) const {
  if (received == 0) {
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
  if (known && (encoding.isEmpty() || encoding == "identity") && received != length)
    return tr("the answer ended after %1 of its %2 bytes").arg(received).arg(length);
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
  if (file) {
    file->cancelWriting();
    delete file;  // removes the partial file
    file = nullptr;
  }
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
  statusLabel->setText(tr("Download canceled."));
  stopDownload();
  reject();
}

QString HttpWindow::failureReason(QNetworkReply* r) {
  // Only the transfer timeout cancels a reply this window still holds.
  if (r->error() == QNetworkReply::OperationCanceledError)
    return tr("the transfer timed out (no data came for %1 s)").arg(transferTimeoutMs / 1000.0);
  const QString text = kavrel::gui::visibleText(r->errorString());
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
    statusLabel->setText(tr("Download failed: %1.").arg(reason));
    prompts::inform(this, tr("HTTP"), tr("Download failed: %1.").arg(reason));
    reject();
    return;
  }
  const bool saved = file->commit();
  const QString reason = file->errorString();
  delete file;
  file = nullptr;
  downloadButton->setEnabled(!urlEdit->text().isEmpty());
  if (!saved) {
    prompts::inform(this, tr("HTTP"), tr("Unable to save the file %1: %2.").arg(fileName, reason));
    reject();
    return;
  }
  statusLabel->setText(tr("Downloaded %1 to current directory.").arg(fileName));
  accept();
}
