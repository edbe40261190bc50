#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include <optional>

// The list of the files a slideshow is made of. It reads its folder only
// when given a new directory text or when asked to re-read.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // Re-reads when `folder` differs in any character from the current
    // directory (or none was set yet); the same text does nothing.
    void setDirectory(const QString& folder);
    // Reads the directory again; the selected entry stays selected while the
    // folder still holds it.
    void reread();
    QString directory() const { return directory_.value_or(QString()); }
    const QStringList& entries() const { return entries_; }
    // The selected entry, or none.
    std::optional<QString> selectedEntry() const;

signals:
    // The list was read again: what is selected may have changed without
    // the selection's own signals.
    void listed();

private:
    void list(const std::optional<QString>& keep);

    std::optional<QString> directory_;
    QStringList entries_;
};
