#pragma once

class QWidget;

namespace raffle {

class MessageBoxes;

// The about badge: an information box with the maker's notice; changes no state.
void showAbout(QWidget &window, MessageBoxes &messages);

} // namespace raffle
