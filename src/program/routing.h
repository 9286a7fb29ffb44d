#pragma once

namespace raffle {

class Program;

// Connects every control event of the main window to its handler. The one place where
// events meet handlers; it reads like the program's routing table.
void connectRoutes(Program &program);

} // namespace raffle
