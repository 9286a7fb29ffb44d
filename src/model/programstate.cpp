#include "model/programstate.h"

#include <system_error>

namespace raffle {

std::filesystem::path ProgramState::currentDirectory() const
{
    // The working directory is whatever the picture chooser last left it at. When it can
    // no longer be named (removed meanwhile), "." still refers to it.
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : directory;
}

} // namespace raffle
