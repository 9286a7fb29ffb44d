#include "shell/programstate.h"

#include "core/gbk.h"

#include <QDir>

namespace raffle {

std::string ProgramState::currentDirectory() const
{
    // The working directory is whatever the picture chooser last left it at.
    // A folder whose name GBK cannot spell is named relatively, as "." (which is what
    // the working directory is), never as the empty text, which would lead to the root.
    return gbk::encode(QDir::toNativeSeparators(QDir::currentPath())).value_or(".");
}

} // namespace raffle
