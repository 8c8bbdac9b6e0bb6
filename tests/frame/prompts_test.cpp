/*
 * Drives the bottom-row messages, yes/no questions and key prompts with scripted keys and compares
 * the resulting cells, colours and return values. A prompt that finds the script empty throws
 * ScriptExhausted, and many tests use this to stop while the prompt is still on the screen and
 * look at it. Tests that give an answer check instead what is left afterwards, above all that the
 * covered row comes back. The fixture sets the colour attributes and a 25-row screen, on which the
 * expected positions and attribute values depend.
 */
#include "frame/prompts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// The low byte is the character and the high byte the scan code, as the PC BIOS reports keys:
// 0x1579 is 'y' (0x79) on scan code 0x15. F1 has no character, so its low byte is zero.
constexpr uint16_t KEY_y = 0x1579, KEY_Y = 0x1559, KEY_n = 0x316E, KEY_N = 0x314E, KEY_x = 0x2D78;
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_F1 = 0x3B00;

// The package's own texts, as its users see them.
const std::vector<std::pair<int, std::string>> kExpectedMessages = {
    {1, " Invalid file name "},
    {2, " File not found on specified disk "},
    {3, " This file is not a standard QEX data file"},
    {4, " Empty file "},
    {5, " Internal read error "},
    {6, " Internal write error "},
    {7, " First select a data file  "},
    {8, " Out of DOS work space "},
    {9, " This option not available now "},
    {10, " NOT Executed "},
    {11, " Internal QEX error "},
    {12, " Set printer (or disk file) "},
    {13, " Unable to open work file "},
    {14, " No file to save "},
    {15, " Do not overwrite "},
    {16, " You will see the end of current output, press <ESC> to cont. "},
    {17, " File for print cannot be opened "},
    {18, " File HELP.INF was not found "},
    {19, " Insufficient space for next window "},
    {20, " No program selected "},
    {21, " File operation error"},
    {22, " Disk full"},
    {23, " Insufficient disk space for next file.  Check disk space. "},
    {24, " NO CASES in this subset "},
    {25, " 25"},
    {26, " only 250 pairs in double prec. "},
    {27, " First select INDEPENDENT VARIABLE "},
    {28, " Select two DIFFERENT codes "},
    {29, " WARNING: Independent variable in the dependent variable list "},
    {30, " Select at least 2 variables "},
    {31, " NO CASES in this subset "},
    {32, " ZERO VARIANCE; for more info repeat analysis in single precision "},
    {33, " No valid cases in the file "},
};

// The texts are stored without their question mark. Asking adds "? (Y/N)", so a mark written here
// would appear twice.
const std::vector<std::pair<int, std::string>> kExpectedQuestions = {
    {1, " OK"},
    {2, " All input will be lost"},
    {3, " All updates will be lost"},
    {4, " \"Rename\" not executed. Copy"},
    {5, " Break current action"},
    {6, " Disk output file full, redirect output to a NEW file"},
    {7, " Do you want to exit this program"},
    {8, " All your output will be lost"},
    {9, " Do you want to save the selection conditions"},
    {10, " Printer is not available, redirect output to a disk file"},
    {11, " Will you save correlation matrix"},
};

class PromptsTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
  }

  // Fills the last row with every character and attribute value there is, so
  // that a restore that loses or shifts a single byte shows.
  std::array<uint8_t, 160> paint_last_row(int row = 25) {
    std::array<uint8_t, 160> bytes{};
    // 37 is odd, so the 160 values are all different modulo 256 (11, 48, 85 and so on), and a row
    // restored one byte off cannot match.
    for (int i = 0; i < 160; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    console().cells.write_bytes(CellBuffer::offset_of(row, 1), bytes);
    return bytes;
  }
  std::array<uint8_t, 160> last_row_bytes(int row = 25) {
    std::array<uint8_t, 160> bytes{};
    console().cells.read_bytes(CellBuffer::offset_of(row, 1), bytes);
    return bytes;
  }
};

TEST_F(PromptsTest, EveryMessageAndQuestionTextIsExact) {
  ASSERT_EQ(DEFAULT_MESSAGES.size(), kExpectedMessages.size());
  for (const auto& [n, text] : kExpectedMessages) EXPECT_EQ(message_text(n), text) << "message " << n;
  ASSERT_EQ(DEFAULT_QUESTIONS.size(), kExpectedQuestions.size());
  for (const auto& [n, text] : kExpectedQuestions) EXPECT_EQ(question_text(n), text) << "question " << n;
  // Numbers count from 1, and one outside the table gives an empty text. The last entries are 33
  // for messages and 11 for questions, so 34 and 12 lie just past the end.
  for (int n : {0, -1, 34}) EXPECT_TRUE(message_text(n).empty()) << n;
  for (int n : {0, 12}) EXPECT_TRUE(question_text(n).empty()) << n;
}

TEST_F(PromptsTest, ProgramTablesOfOtherSizesKeepTheSharedMessages) {
  // The program's own messages follow the 25 shared ones, so own[0] becomes number 26 and own[19]
  // becomes 45.
  std::array<std::string_view, 20> own{};
  own.fill(" module message ");
  own[19] = " the forty-fifth ";
  const auto messages = with_shared_messages(own);
  std::array<std::string_view, 12> questions{};
  questions.fill(" Q");
  questions[11] = " Twelfth";
  set_prompt_tables({messages, questions});

  for (const auto& [n, text] : kExpectedMessages) {
    // From 26 on the default texts are replaced by the program's own, so only the shared part can
    // be compared.
    if (n > 25) break;
    EXPECT_EQ(message_text(n), text) << n;
  }
  EXPECT_EQ(message_text(26), " module message ");
  EXPECT_EQ(message_text(45), " the forty-fifth ");
  EXPECT_TRUE(message_text(46).empty());

  EXPECT_THROW(show_numbered_message(45), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 17), " the forty-fifth ");
  EXPECT_THROW(ask_numbered_question(12), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 16), " Twelfth? (Y/N) ");
}

// The prompt moves to the row's end when the message leaves no room for it.
TEST_F(PromptsTest, PromptColumnSwitchesForLongMessages) {
  // The long prompt has 17 characters and fills columns 64 to 80; the short one has 5 and fills 76
  // to 80. A length of 61 is the last that keeps the long prompt and 62 the first that gets the
  // short one.
  struct Case {
    int length;
    int prompt_col;
    std::string prompt;
  };
  for (const Case& c : {Case{36, 64, " Press any key..."}, Case{61, 64, " Press any key..."},
                        Case{62, 76, " ... "}, Case{70, 76, " ... "}}) {
    console().cells = CellBuffer{};
    std::string text(static_cast<size_t>(c.length), 'm');
    text.front() = ' ';
    EXPECT_THROW(show_message_text(c.length, text), ScriptExhausted);
    EXPECT_EQ(text_at(25, 2, c.length - 1), text.substr(1)) << c.length;
    EXPECT_EQ(text_at(25, c.prompt_col, 81 - c.prompt_col), c.prompt) << c.length;
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr_at(25, col), 0x47) << c.length << " col " << col;
    EXPECT_EQ(text_at(24, 1, 80), std::string(80, ' ')) << c.length;
    // The exception left the prompt half way through, so its state is cleared before the next
    // length is tried.
    reset_prompt_state();
  }
}

TEST_F(PromptsTest, NumberedMessageShowsItsTextFromColumnOne) {
  EXPECT_THROW(show_numbered_message(19), ScriptExhausted);
  // The text takes 35 columns, and 28 blanks carry the row to column 63, just before the prompt.
  EXPECT_EQ(text_at(25, 1, 80),
            " Insufficient space for next window" + std::string(28, ' ') + " Press any key...");
}

TEST_F(PromptsTest, BottomRowIsRestoredByteForByte) {
  const auto before = paint_last_row();
  script({KEY_ENTER});
  show_numbered_message(19);
  EXPECT_EQ(last_row_bytes(), before);

  script({KEY_y});
  EXPECT_EQ(ask_numbered_question(7), 1);
  EXPECT_EQ(last_row_bytes(), before);

  // On a long screen the last row is the one saved.
  Session.screen_rows = 43;
  // The session's row count and the console's are changed together, so that the prompt and the
  // screen agree on which row is the last.
  console().rows = 43;
  const auto long_before = paint_last_row(43);
  // Row 25 is copied before the question, so the last check fails if the prompt still wrote to a
  // fixed row 25.
  const auto row25 = last_row_bytes(25);
  script({KEY_n});
  EXPECT_EQ(ask_numbered_question(2), 0);
  EXPECT_EQ(last_row_bytes(43), long_before);
  EXPECT_EQ(last_row_bytes(25), row25);
}

// Ctrl-C while a message waits asks the interrupt question on the same row;
// answering no must give back the row under the message, not the message.
TEST_F(PromptsTest, InterruptQuestionInsideAMessageLeavesTheRowAsItWas) {
  const auto before = paint_last_row();
  // Ctrl-C breaks into the wait, N answers the inner question and Enter ends the message. Both
  // prompts cover the same row, so each has to give back what it found there.
  script({KEY_CTRL_C, KEY_N, KEY_ENTER});
  show_numbered_message(8);
  EXPECT_EQ(last_row_bytes(), before);
}

TEST_F(PromptsTest, YesNoQuestionAnswers) {
  struct Case {
    std::vector<uint16_t> keys;
    int answer;
  };
  // Enter counts as yes and Esc as no. Other keys are passed over without ending the question, so
  // x, F1 and a space before y still give 1.
  const std::vector<Case> cases = {
      {{KEY_y}, 1},
      {{KEY_Y}, 1},
      {{KEY_ENTER}, 1},
      {{KEY_n}, 0},
      {{KEY_N}, 0},
      {{KEY_ESC}, 0},
      {{KEY_x, KEY_F1, 0x3920, KEY_y}, 1},
      {{KEY_F1, KEY_n}, 0},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) backend().script.push_back(k);
    EXPECT_EQ(ask_numbered_question(7), c.answer) << c.keys.front();
    // An empty script shows that the question read up to its answer and did not stop early.
    EXPECT_TRUE(backend().script.empty());
  }
  // Straight from the keyboard: the same answers.
  script({KEY_x, KEY_y});
  EXPECT_EQ(ask_yes_no_line(6, " Sure?", 0), 1);
  script({KEY_ESC});
  EXPECT_EQ(ask_yes_no_line(6, " Sure?", 0), 0);
}

TEST_F(PromptsTest, QuestionIsShownWithItsSuffixInTheMessageColour) {
  EXPECT_THROW(ask_numbered_question(7), ScriptExhausted);
  // The question is 40 characters long; the other 40 columns are blanked in the same colour, so
  // nothing of the old row shows beside it.
  const std::string shown = " Do you want to exit this program? (Y/N)";
  EXPECT_EQ(text_at(25, 1, 80), shown + std::string(80 - shown.size(), ' '));
  EXPECT_EQ(attr_at(25, 1), 0x47);
  EXPECT_EQ(attr_at(25, 80), 0x47);
}

TEST_F(PromptsTest, PendingKeysDoNotAnswerAQuestion) {
  // The y is waiting before the question appears and must be thrown away; were it read, the result
  // would be 1 instead of 0.
  type_ahead({KEY_y});
  script({KEY_n});
  EXPECT_EQ(ask_numbered_question(1), 0);
}

TEST_F(PromptsTest, ReadYesNoAndAskOk) {
  // Here 0 means yes, the reverse of ask_numbered_question, where yes is 1. read_yes_no tells no
  // (1) from Esc (2), while ask_ok gives 1 for both.
  struct Case {
    uint16_t key;
    int read;
    int ok;
  };
  for (const Case& c : {Case{KEY_y, 0, 0}, Case{KEY_Y, 0, 0}, Case{KEY_ENTER, 0, 0}, Case{KEY_n, 1, 1},
                        Case{KEY_N, 1, 1}, Case{KEY_ESC, 2, 1}}) {
    script({KEY_x, c.key});
    EXPECT_EQ(read_yes_no(), c.read) << c.key;
    write_text_at(22, 1, 5, "keep ");
    write_text_at(23, 1, 5, "gone ");
    script({c.key});
    EXPECT_EQ(ask_ok(23), c.ok) << c.key;
    EXPECT_EQ(text_at(22, 1, 5), "keep ");
    // ask_ok clears its own row once answered, so "gone " disappears while the row above it keeps
    // its text.
    EXPECT_EQ(text_at(23, 1, 80), std::string(80, ' '));
    EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
  }
  // With no key to read, the prompt stays up. Column 2 is the O of OK and column 7 the opening
  // bracket, which stands in another attribute.
  EXPECT_THROW(ask_ok(24), ScriptExhausted);
  EXPECT_EQ(text_at(24, 1, 12), " OK?  (y/n) ");
  EXPECT_EQ(attr_at(24, 2), 0x07);
  EXPECT_EQ(attr_at(24, 7), 0x74);
}

TEST_F(PromptsTest, WarningSoundFollowsTheLevelAndAlwaysMarksTheWarning) {
  // A setting of zero silences the beeps but the warning is still recorded, so code that tests the
  // flag does not depend on the sound.
  SoundSetting = 0.0f;
  beep_times(3);
  EXPECT_EQ(backend().beeps, 0);
  EXPECT_EQ(WarningGiven.on, 1);

  WarningGiven.on = 0;
  SoundSetting = 1.0f;
  beep_times(2);
  EXPECT_EQ(backend().beeps, 2);
  EXPECT_EQ(WarningGiven.on, 1);

  // The flag is cleared again so that the call with a count of zero has to set it by itself.
  WarningGiven.on = 0;
  beep_times(0);
  EXPECT_EQ(backend().beeps, 2);
  EXPECT_EQ(WarningGiven.on, 1);
}

TEST_F(PromptsTest, PressAnyKeyPromptIsCutAtTheRowEnd) {
  script({KEY_x});
  // The highlight is selected first, so finding 0x70 after the call shows that the prompt ends in
  // the normal attribute.
  set_attr_highlight();
  prompt_any_key_at(10, 60, 1);
  // From column 60 there is room for 21 of the prompt's 25 characters. The rest must not run on
  // into row 11.
  EXPECT_EQ(text_at(10, 60, 21), "press any key to cont");
  EXPECT_EQ(text_at(11, 1, 5), "     ");
  EXPECT_EQ(get_text_attr(), 0x70);

  // The prompt clears only what it can have written: the next row stays.
  write_text_at(25, 1, 6, "intact");
  script({KEY_x});
  wait_key_at(24, 70);
  EXPECT_EQ(text_at(24, 70, 11), std::string(11, ' '));
  EXPECT_EQ(text_at(25, 1, 6), "intact");

  script({KEY_x});
  wait_key_at_bottom();
  EXPECT_EQ(text_at(25, 1, 25), std::string(25, ' '));
}

TEST_F(PromptsTest, FinishWithKeyPromptLeavesAClearLastRow) {
  DosError.code = 5;
  InterruptGuard.on = 0;
  write_text_at(25, 1, 80, std::string(80, '#'));
  // The exception comes from the wait for a key, so whatever is checked next was done before it:
  // the DOS error reset, the guard switched on, columns 1 to 40 blanked and the prompt written
  // over the first 25.
  EXPECT_THROW(finish_with_key_prompt(), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 25), "press any key to continue");
  EXPECT_EQ(text_at(25, 26, 15), std::string(15, ' '));
  EXPECT_EQ(text_at(25, 41, 40), std::string(40, '#'));
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(InterruptGuard.on, 1);

  script({KEY_x});
  write_text_at(25, 1, 80, std::string(80, '#'));
  finish_with_key_prompt();
  // Once a key arrives the whole row is cleared, including columns 41 to 80, which the prompt had
  // left as they were.
  EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
}

}  // namespace
}  // namespace qex
