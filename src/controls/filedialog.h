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

    // Modal. True when a file was confirmed; fileName() then holds its full path.
    virtual bool open(QWidget *parent) = 0;

    // Unchanged by a cancelled dialog.
    std::filesystem::path fileName() const;
    void setFileName(const std::filesystem::path &path);

protected:
    std::filesystem::path m_fileName;
};

// The real dialog: Qt's own (never the desktop's). It opens in the folder of the file last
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

// Qt's own dialog (never the desktop's), offering an Excel workbook and a CSV file, and
// asking before it replaces an existing file: the one written, its ending added.
class QtSaveDialog final : public SaveDialog {
public:
    std::optional<std::filesystem::path> ask(QWidget *parent, const std::filesystem::path &suggested) override;
};

} // namespace raffle
