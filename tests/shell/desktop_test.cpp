/*
 * Checks where the window meets the desktop: folders and files dropped on the folder edits, and
 * the cover page handed to the browser. Drops are imitated by sending the drag events straight to
 * the edit's inner line edit. The browser is replaced by a recorder registered as the handler for
 * file addresses, so no real browser starts.
 */
#include "tests/shell/window_fixture.h"

#include "shell/directory_edit.h"
#include "tests/support/files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {

// Stands in for the desktop's browser: records the addresses it is given.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through Qt's meta-object system, so it must stay a slot and keep its name and
    // signature; the moc include at the end of the file supplies that data.
    void open(const QUrl& url) { opened << url; }
};

// Drops `urls` on a folder edit the way a file manager does; whether the edit took the drop.
bool drop(DirectoryEdit* edit, const QList<QUrl>& urls)
{
    // Both events only point to this object, so it has to outlive them. sendEvent delivers at
    // once, so a local is enough.
    QMimeData data;
    data.setUrls(urls);
    QLineEdit* target = edit->lineEdit();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop follows only where the drag was accepted, as Qt itself does it, so a refused enter
    // ends the attempt here.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

} // namespace

TEST_F(WindowTest, AFolderOrAFileDroppedOnAFolderEditGivesItsFolder)
{
    const QString folder = home.filePath("Photos été");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + "/IMG_1.jpg", "x");
    struct Case {
        const char* what;
        QList<QUrl> urls;
        bool taken;
        QString text;
    };
    // With several addresses the first decides: the third case also carries the home folder, yet
    // the photo's folder is expected. Refused drops must leave the text at "before".
    const Case cases[] = {
        {"a folder", {QUrl::fromLocalFile(folder)}, true, folder},
        {"a file", {QUrl::fromLocalFile(folder + "/IMG_1.jpg")}, true, folder},
        {"a file and more", {QUrl::fromLocalFile(folder + "/IMG_1.jpg"), QUrl::fromLocalFile(home.path())}, true,
         folder},
        {"an address on the web", {QUrl("https://example.org/a/")}, false, "before"},
        {"a file that is not there", {QUrl::fromLocalFile(folder + "/gone.jpg")}, false, "before"},
    };
    for (DirectoryEdit* edit : {form->DirectoryEdit1, form->DirectoryEdit2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(edit->objectName().toStdString() + ": " + c.what);
            edit->setText("before");
            EXPECT_EQ(drop(edit, c.urls), c.taken);
            EXPECT_EQ(edit->text(), c.text);
        }
    }
}

TEST_F(WindowTest, OuvrirLeDiaporamaHandsTheBrowserTheCoverPage)
{
    UrlRecorder browser;
    // The handler holds for the whole process and refers to a local object, so it is removed
    // further down, before the recorder goes out of scope.
    QDesktopServices::setUrlHandler("file", &browser, "open");
    const QString dir = home.filePath("show é");
    form->DirectoryEdit1->setText(dir);
    form->ButtonOuvrir->click();
    // With no cover page on disk the click must report the error and stop before the browser gets
    // an address.
    EXPECT_EQ(errors, QStringList{"Unable to open file \"" + dir + "/index.html\".\r\rPress OK to ignore and risk "
                                  "data corruption.\rPress Cancel to kill the program."});
    EXPECT_TRUE(browser.opened.isEmpty());

    errors.clear();
    ASSERT_TRUE(QDir().mkpath(dir));
    writeBytes(dir + "/index.html", "<html></html>");
    form->ButtonOuvrir->click();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl::fromLocalFile(dir + "/index.html")});
}

#include "desktop_test.moc"
