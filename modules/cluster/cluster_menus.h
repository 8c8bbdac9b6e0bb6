#pragma once
// The item menus of the cluster start panel, one per method: the same ten
// item numbers for all three, drawn down column 6 from row 5, with hot letters
// that choose an item at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qex {

inline constexpr int PANEL_ITEM_VARIABLES = 1;
inline constexpr int PANEL_ITEM_INPUT = 3;
inline constexpr int PANEL_ITEM_MISSING = 5;
inline constexpr int PANEL_ITEM_PRINTING = 6;
inline constexpr int PANEL_ITEM_METHOD = 7;
inline constexpr int PANEL_ITEM_OBJECTS = 8;  // the threshold of two-way joining
inline constexpr int PANEL_ITEM_OPTION_1 = 9;
inline constexpr int PANEL_ITEM_OPTION_2 = 10;
inline constexpr int PANEL_ITEM_COUNT = 10;

inline constexpr int PANEL_FIRST_ROW = 5;
inline constexpr int PANEL_ITEM_COLUMN = 6;

inline constexpr std::string_view PRINTING_LABEL = "x - printing:";
// With output off the printing item stands as blanks and cannot be chosen.
inline constexpr std::string_view PRINTING_LABEL_OFF = "             ";

// The method's template in the menu driver's format.
std::vector<uint8_t> cluster_menu_template(int16_t method, std::string_view printing_label);
// The cells the cursor may reach: the items of the template less the empty
// slots, the printing item while output is off and the blank items of
// two-way joining.
std::vector<uint8_t> cluster_menu_grid(int16_t method, bool output_on);

// Each runs the method's menu on the key the panel read (a character): a hot
// letter makes its item current and redraws the menu.  cursor is the item the
// panel remembers; draw_only draws the menu with it highlighted.  The chosen
// item number, or 0.
int16_t show_kmeans_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only);
int16_t show_joining_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only);
int16_t show_two_way_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only);
// The menu of the method in ClusterSpec.
int16_t show_method_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only);

// The hot letters of the method's items (the data block leaves on them).
std::string panel_hot_letters(int16_t method);

}  // namespace qex
