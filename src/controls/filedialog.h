#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace raffle {

// Asks the user for an existing file. Tests answer it with a fake.
class FileDialog {
public:
    virtual ~FileDialog();

    // Modal. True when a file was confirmed; fileName() then holds its full path. One of the
    // ledger's files, typed in by name, is no choice.
    virtual bool open(QWidget *parent) = 0;

    // Unchanged by a cancelled dialog.
    std::filesystem::path fileName() const;
    void setFileName(const std::filesystem::path &path);

protected:
    std::filesystem::path m_fileName;
};

// The real dialogs below are Qt's own (never the desktop's) and list a folder from the
// names of its entries alone: they open no file to type it, and never list the ledger's
// files (core/datafolder.h), whose locks the process would lose with any other descriptor
// of them. Types read 文件夹 and "JPG 文件", the modification time yyyy-MM-dd HH:mm.

// The picture chooser. It opens in the folder of the file last
// confirmed in it, at first in the working directory. The working directory itself stays
// as it is, because the program's own files are found in the data folder whatever
// folder the operator picks pictures from.
class QtFileDialog final : public FileDialog {
public:
    // `filter`: GBK description and pattern pairs separated by '|'; the first is selected.
    explicit QtFileDialog(std::string filter = pictureFilter());

    bool open(QWidget *parent) override;

    static std::string pictureFilter();
    std::string filter() const;

    // "desc|*.a;*.b|desc2|*.*" -> {"desc (*.a *.b)", "desc2 (*.*)"}. An unpaired last
    // description is dropped, as are empty pairs.
    static QStringList qtFilters(const std::string &pipeFilter);

private:
    std::string m_filter;
    QString m_directory; // the last confirmed file's folder; empty before the first
};

// Asks the user where to write a file. Tests answer it with a fake.
class SaveDialog {
public:
    virtual ~SaveDialog();

    // Modal, opening on `suggested` (its folder, its name typed in). The chosen path, or
    // nullopt when cancelled. A chosen name without one of the offered endings gets the
    // ending of the filter it was chosen under.
    virtual std::optional<std::filesystem::path> ask(QWidget *parent, const std::filesystem::path &suggested) = 0;
};

// Offers an Excel workbook and a CSV file, and asks before it replaces an existing file: the
// one written, its ending added.
class QtSaveDialog final : public SaveDialog {
public:
    std::optional<std::filesystem::path> ask(QWidget *parent, const std::filesystem::path &suggested) override;
};

// Qt's dialogs keep their state (the last folder, the history of folders, the column widths)
// in the user's settings under "QtProject": ~/.config/QtProject.conf on Linux, shared by
// every copy of the program and every other Qt program. Called once the data folder is
// known, this keeps them in `folder`/QtProject.conf instead, like everything the kiosk keeps.
void keepDialogStateIn(const std::filesystem::path &folder);

} // namespace raffle
