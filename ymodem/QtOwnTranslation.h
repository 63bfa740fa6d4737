#pragma once
// Qt's own texts (standard buttons, the file dialog) follow the window's language: Qt's Chinese
// catalogue is installed while the window is Chinese.

// Installs (chinese) or removes Qt's Chinese translation for the whole application. False when
// Chinese was asked for and the catalogue is not installed; Qt's texts then stay English.
bool useQtOwnTranslation(bool chinese);
