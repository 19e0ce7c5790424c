// The configuration record as text, one setting a line, for trelk-config:
// the operator reads and edits this text instead of the 214 bytes.
//
//   # a comment; blank lines are passed over
//   BoardTitle     = "THE TRELK SAMPLE BOARD"
//   DisplayPath    = "C:\BBS\DISPLAY\"
//   MakeBulletin   = Y        # what the option switches (a comment)
//   Colour1        = 11 1     # foreground, then background
//
// Texts stand between double quotes; the field's trailing blanks are not
// shown and are filled in again on writing. Inside the quotes every character
// is one byte of code page 437 (given as its Unicode glyph), except "{NN}",
// the byte of hexadecimal code NN, which stands for the control codes, for
// "{", for the double quote and for code 255. An option is one character,
// bare or quoted. A colour is two whole numbers in the 16-bit range (0 to
// 65535, or -32768 to -1 for the same bit patterns). Setting names are
// matched ignoring case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trelk {

// The text of a record: every setting, with a comment on what it does. A
// record shorter than 214 bytes reads as zero bytes where it has none.
std::string ConfigRecordText(std::string_view record);

struct ConfigTextError {
  int line = 0;  // 1-based line of the text
  std::string message;
};

// Applies the settings of text to base (the old record; zero bytes where it
// is short) and gives the new 214-byte record. Settings the text leaves out,
// and bytes no setting covers, keep base's bytes. Returns false, with error
// set and *record untouched, for text that cannot be stored: an unknown or
// repeated setting, a line without "=", a text longer than its field, a
// character outside code page 437, a colour outside the 16-bit range. A UTF-8
// byte-order mark at the start is passed over; the error's message shows any
// byte that is not well-formed UTF-8 text as {NN}.
bool ApplyConfigText(std::string_view text, std::string_view base, std::string* record,
                     ConfigTextError* error);

// The same, telling every line that cannot be stored, in the text's order
// (*errors is emptied first): one pass shows the operator all there is to
// mend. An unknown setting that is one or two letters off a known one says
// which ("did you mean KeepBackups?").
bool ApplyConfigText(std::string_view text, std::string_view base, std::string* record,
                     std::vector<ConfigTextError>* errors);

// Whether bytes read as a text of settings (as show writes and write reads)
// rather than a record: no NUL byte, and a line that sets a known setting. A
// record holds NUL bytes in its colour words.
bool LooksLikeConfigText(std::string_view bytes);

// Text as it may be shown on a terminal: well-formed UTF-8 stays, every other
// byte (a control code, a byte of a broken sequence) becomes {NN}.
std::string ShownText(std::string_view bytes);

// A starting record for a new board: all outputs on except the TITLE include
// line, the board's files on C:\BBS, readable colours; reserved bytes blank.
std::string InitialConfigRecord();

}  // namespace trelk
