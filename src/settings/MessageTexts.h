/*
 * Keeps the shared texts as UTF-16 constants, to be turned into strings with QString::fromUtf16
 * and filled with QString::arg where they hold placeholders. A line break inside a text is written
 * as "\r\n", and most questions end in " ?" with the space kept.
 */
#pragma once
// The message texts that several windows share, shown with the product name
// as the caption. Placeholders are "%1", "%2", ... for QString::arg.

inline constexpr const char16_t *kProductName = u"Vantora";
// The application's title: the main window's caption and the exception report's.
inline constexpr const char16_t *kApplicationTitle = u"Vantora 2010";

inline constexpr const char16_t *sInstallationCorrupted =
    u"Vantora installation seems to be corrupted!\r\nYou should re-install the software";
// This is not a message but a comma-separated list of file names, kept in the order given and with
// no spaces around the commas.
inline constexpr const char16_t *sDefaultIndexFiles = u"index.php,index.phtml,index.html,index.htm";
inline constexpr const char16_t *sUnableToFind = u"Unable to find %1! Please check environment options";
// %1 takes the name of the document whose changes are unsaved.
inline constexpr const char16_t *sSaveChanges = u"Save changes to %1 ?";
inline constexpr const char16_t *sReplaceThisOccurence = u"Replace this occurence of \"%1\"?";
// Two placeholders: %1 is the shortcut as text and %2 the command that holds it. The text is a
// question, so it is asked rather than only shown.
inline constexpr const char16_t *sShortcutAssigned =
    u"Selected shortcut [%1] is assigned to \"%2\". Would you like to overwrite it ?";
// %1 is the number of selected entries, so it is filled with a count and not a name.
inline constexpr const char16_t *sDeleteSelectedFiles =
    u"Do you really want to delete the selected %1 files/directories ?";
inline constexpr const char16_t *sUntitled = u"Untitled";
inline constexpr const char16_t *sDocumentNotFound = u"Document %1 not found";
inline constexpr const char16_t *sInvalidDirectoryName = u"%1 is not a valid directory name";
inline constexpr const char16_t *sInvalidFileName = u"%1 is not a valid filename";
inline constexpr const char16_t *sNewDirectory = u"New Directory";
inline constexpr const char16_t *sEnterDirectoryName = u"Enter The Name For The New Directory";
inline constexpr const char16_t *sEnterTemplateName = u"Enter a Name for this new Template:";
// MayReplaceFile fills %1 with the file name exactly as chosen and asks this with No as the
// default button.
inline constexpr const char16_t *sFileExistsOverwrite =
    u"A file named %1 already exists.\r\nDo you wish to overwrite it?";
// The quotes around %1 are part of the text, so the searched text is shown quoted.
inline constexpr const char16_t *sNotFound = u"\"%1\" not found";
inline constexpr const char16_t *sConnectionClosed = u"Connection closed.\r\nDo you want to reconnect ?";
inline constexpr const char16_t *sModifiedByAnotherApplication =
    u"%1 has been modified by another application.\r\nDo you want to reload this file ?";
inline constexpr const char16_t *sReloadAndLoseChanges = u"Reload File and Lose Changes ?";
inline constexpr const char16_t *sTemplateExistsOverwrite =
    u"A template with this name already exists.\r\nDo you wish to overwrite it?";
// %1 takes the error code, and the spaces on both sides of the line break belong to the text.
inline constexpr const char16_t *sUnableToContinue = u"Unable to Continue! \r\n Error Code: %1";
