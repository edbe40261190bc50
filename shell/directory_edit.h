#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMimeData;
class QToolButton;

// A folder edit: a line edit and a button that opens a folder chooser. The
// button takes no keyboard focus, so Tab goes from the text to the next
// control of the tab.
class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder, starting at `start`; empty when cancelled.
    using Chooser = std::function<QString(QWidget* parent, const QString& start)>;

    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setRootDir(const QString& folder) { rootDir_ = folder; }
    // Test seam: a chooser in place of the folder dialog, which a test cannot answer.
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    QLineEdit* lineEdit() const { return edit_; }

    // Where the chooser starts: the text when it is not empty, whether or
    // not it names a folder that exists, else the root folder.
    static QString chooserStart(const QString& text, const QString& rootDir);

    // Opens the chooser and puts a confirmed folder into the text.
    void browse();

    // The folder a drop names: the first local item dropped when it is a
    // folder, the folder holding it when it is a file; empty otherwise.
    static QString droppedFolder(const QMimeData* data);

protected:
    // A folder or a file dragged from a file manager onto the edit.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* button_;
    QString rootDir_;
    Chooser chooser_;
};
