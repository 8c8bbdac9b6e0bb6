// The k-means classification saved as a raw-data file, read back by the
// system's own reader (header, every case, case names, long names, value and
// long labels) and by qex_mkdata's dump: chosen input variables with their
// labels renumbered, case names of three kinds, both precisions, the limits of
// the variable list, the input file refused as target, a failed save leaving
// an old file whole, input values matched by the file's case number under a
// selection and weights, and distances over every dimension.
#include "modules/cluster/cluster_members_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "modules/cluster/cluster_panel.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/case_weight.h"
#include "services/condition_compiler.h"
#include "services/selection_condition.h"
#include "services/value_labels.h"
#include "tests/cluster/kmeans_results_fixture.h"
#include "tests/support/mkdata_tool.h"

namespace qex {
namespace {

using test::key;
using test::KEY_ENTER;
using test::KEY_ESC;
using test::KEY_Y;

struct Label {
  float code = 0;
  std::string label, long_label;
  bool operator==(const Label&) const = default;
};

struct SavedCase {
  std::string name;
  std::vector<double> values;
};

// A raw-data file as the system's reader sees it.
struct ReadBack {
  int32_t cases = 0;
  int16_t variables = 0;
  int16_t records = 0;
  int value_size = 0;
  int16_t name_length = 0;
  std::vector<std::string> names;
  std::vector<std::string> formats;  // "width.decimals"
  std::vector<uint64_t> missing;     // the code's bits
  std::map<int, std::string> long_names;
  std::map<int, std::vector<Label>> labels;
  std::vector<SavedCase> rows;
};

// The labelled input: eight variables, six cases in two groups on A and B;
// H is ten times the case number.  Only G has a long name; B has labels
// without long labels, E and G with; C uses the labels of E.
const std::string kLabelledData =
    "A,B,C,D,E,F,G=Gee long name,H\n"
    "1,1,1,0,1,0,2,10\n"
    "1.2,2,2,0,2,0,1,20\n"
    "8,1,1,0,1,0,2,30\n"
    "8.5,2,2,0,2,0,1,40\n"
    "1.1,1,2,0,1,0,2,50\n"
    "8.2,2,1,0,2,0,1,60\n";
const std::string kLabels =
    "B,1,one\nB,2,two\n"
    "E,1,e-one,E one long\nE,2,e-two,E two long\n"
    "G,1,g-one,Gee one long label\nG,2,g-two\n"
    "C,=E\n";

class SaveMembersTest : public test::KMeansResultsTest {
 protected:
  void SetUp() override {
    KMeansResultsTest::SetUp();
    ASSERT_EQ(init_cluster_panel(), 0);
  }
  void TearDown() override {
    Session.selection_active = 0;
    WeightSpec.on = 0;
    KMeansResultsTest::TearDown();
  }

  int mkdata(const std::string& arguments, const std::string& output = "/dev/null") {
    return test::run_mkdata(arguments, output);
  }
  void make_raw(const std::string& name, const std::string& data, const std::string& labels,
                const std::string& options = "") {
    test::make_raw_with_mkdata(name, data, labels, options);
  }
  std::string dump(const std::string& file) {
    EXPECT_EQ(mkdata("dump " + file, "dump.txt"), 0) << read_file("mkdata.err");
    return read_file("dump.txt");
  }

  void type(const std::string& text) {
    for (char c : text) keys({key(c)});
  }
  // Item s: the name (typed over the proposal), the header as offered, Y when
  // the file exists, the list (none when variables are clustered), the key
  // after the closing line.
  void save_keys(const std::string& name, const std::string* list, bool exists = false) {
    keys({key('s')});
    type(name);
    keys({KEY_ENTER, KEY_ENTER});
    if (exists) keys({KEY_Y});
    if (list != nullptr) {
      type(*list);
      keys({KEY_ENTER});
    }
    keys({KEY_ENTER});
  }
  // The file in use clustered into k clusters on its first `dimensions`
  // variables (objects cases) or of those variables (objects variables); the
  // results then run on the keys scripted, Esc at the menu last.
  void cluster(const std::string& file, int16_t objects, int16_t k, int dimensions) {
    keys({KEY_ESC});
    // The main loop frees the store of the previous analysis.
    free_scratch_store();
    test::use_raw_data(file, dimensions);
    Session.input_file_name.assign(file);
    Session.data_file_header.assign("Save test data");
    ClusterSpec.method = METHOD_KMEANS;
    ClusterSpec.missing_data_mode = MISSING_CASEWISE;
    ClusterChoice.objects = objects;
    ClusterChoice.clusters = k;
    ClusterChoice.iterations = 50;
    run_kmeans();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
    ASSERT_TRUE(console_->script.empty()) << console_->script.size() << " keys left";
  }

  // The labels of variable v of the file in use, through the label readers.
  std::vector<Label> labels_of(int16_t v) {
    std::vector<Label> out;
    const int16_t n = Session.variable_count;
    const int handle = FileUnits.handle(UNIT_DATA);
    std::vector<int16_t> counts(static_cast<size_t>(n));
    std::vector<int32_t> offsets(static_cast<size_t>(n));
    uint32_t buffer = 0;
    EXPECT_EQ(alloc_far_block(8192, buffer), 0);
    EXPECT_EQ(open_labels(handle, n, counts, offsets, buffer, 8192), 0);
    int16_t w = v;
    if (find_label_block(w, counts, offsets) == 0) {
      int32_t entry = -1;
      EXPECT_EQ(read_long_label_entry(handle, w, n, entry), 0);
      for (int i = 1;; ++i) {
        Label l;
        FixedText<LABEL_TEXT_SIZE> label;
        int16_t length = 0, long_offset = 0;
        if (get_label_entry(i, l.code, label, length, long_offset) != 0) break;
        l.label = std::string(label.view().substr(0, static_cast<size_t>(length)));
        FixedText<MAX_LONG_TEXT_LENGTH> text;
        int16_t long_length = 0;
        if (find_long_label(handle, entry, long_offset, long_length, text) == 0)
          l.long_label = std::string(text.view().substr(0, static_cast<size_t>(long_length)));
        out.push_back(l);
      }
    }
    free_far_blocks(true);
    return out;
  }

  ReadBack read_back(const std::string& file) {
    ReadBack r;
    // The analysis is over: its store gives back the memory the label readers need.
    free_scratch_store();
    Session.selection_active = 0;
    WeightSpec.on = 0;
    test::HeaderRecordStore h;
    EXPECT_EQ(test::open_raw_data_in_use(file, h), 0) << file;
    r.cases = Session.case_count;
    r.variables = Session.variable_count;
    r.records = static_cast<int16_t>(
        std::count_if(h.directory.begin(), h.directory.end(), [](int16_t l) { return l > 0; }));
    r.value_size = DataFileLayout.value_size;
    r.name_length = DataFileLayout.has_case_names ? DataFileLayout.case_name_length : 0;
    const int s = r.value_size;
    for (int v = 1; v <= r.variables; ++v) {
      const size_t at = static_cast<size_t>(v - 1);
      r.names.emplace_back(reinterpret_cast<const char*>(h.bytes[2].data()) + 8 * at, 8);
      r.formats.push_back(std::to_string(h.bytes[3][2 * at]) + "." + std::to_string(h.bytes[3][2 * at + 1]));
      r.missing.push_back(s == 8 ? get_le<uint64_t>(h.bytes[4].data(), 8 * at)
                                 : get_u32(h.bytes[4].data(), 4 * at));
      int16_t length = 0;
      FixedText<MAX_LONG_TEXT_LENGTH> text;
      if (DataFileLayout.has_long_names &&
          find_long_name(FileUnits.handle(UNIT_DATA), static_cast<int16_t>(v), length, text) == 0)
        r.long_names[v] = std::string(text.view().substr(0, static_cast<size_t>(length)));
      if (DataFileLayout.has_value_labels) {
        std::vector<Label> l = labels_of(static_cast<int16_t>(v));
        if (!l.empty()) r.labels[v] = l;
      }
    }
    rewind_data_unit();
    CaseVector vector;
    for (int32_t c = 1; c <= r.cases; ++c) {
      SavedCase row;
      FixedText<MAX_CASE_NAME_LENGTH> name;
      read_case_name(c, name);
      row.name = std::string(name.view().substr(0, static_cast<size_t>(r.name_length)));
      EXPECT_EQ(read_next_case(c, vector), CASE_USE);
      for (int v = 1; v <= r.variables; ++v) row.values.push_back(get_variable_value(vector, v));
      r.rows.push_back(row);
    }
    close_unit(UNIT_DATA);
    return r;
  }

  // Names in the test directory other than the ones given.
  std::set<std::string> other_files(const std::set<std::string>& known) const {
    std::set<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (!known.count(name) && name.rfind("~qex.", 0) != 0) others.insert(name);
    }
    return others;
  }
  int times_shown(const std::string& text) const {
    int n = 0;
    for (const std::string& s : console_->screens)
      if (s.find(text) != std::string::npos) ++n;
    return n;
  }
};

uint64_t missing_bits(double code, int value_size) {
  if (value_size == 8) return std::bit_cast<uint64_t>(code);
  return std::bit_cast<uint32_t>(static_cast<float>(code));
}

// The distance of case c from the mean of its cluster over the first two
// variables, worked out here from the input's values.
double hand_distance(const std::vector<std::vector<double>>& data, const std::vector<int>& cluster, int c) {
  double centre[2] = {0, 0};
  int members = 0;
  for (size_t i = 0; i < data.size(); ++i)
    if (cluster[i] == cluster[static_cast<size_t>(c - 1)]) {
      ++members;
      for (int j = 0; j < 2; ++j) centre[j] += data[i][static_cast<size_t>(j)];
    }
  double sum = 0;
  for (int j = 0; j < 2; ++j) {
    const double d = data[static_cast<size_t>(c - 1)][static_cast<size_t>(j)] - centre[j] / members;
    sum += d * d;
  }
  return std::sqrt(sum / 2);
}

TEST(SortSavedMembersTest, OrdersTheThreeArraysByCaseNumber) {
  struct Case {
    std::vector<int32_t> numbers;
    std::vector<int32_t> sorted;
  };
  for (const Case& c : {Case{{5}, {5}}, Case{{2, 1}, {1, 2}}, Case{{9, 3, 7, 3, 1}, {1, 3, 3, 7, 9}},
                        Case{{6, 5, 4, 3, 2, 1, 0, -1}, {-1, 0, 1, 2, 3, 4, 5, 6}},
                        Case{{4, 4, 4, 1, 1, 8, 2, 2, 2, 7, 3}, {1, 1, 2, 2, 2, 3, 4, 4, 4, 7, 8}}}) {
    std::vector<int32_t> numbers = c.numbers;
    std::vector<int16_t> clusters;
    std::vector<float> distances;
    for (int32_t x : numbers) {
      clusters.push_back(static_cast<int16_t>(x + 100));
      distances.push_back(static_cast<float>(x) / 4);
    }
    sort_saved_members(static_cast<int32_t>(numbers.size()), numbers, clusters, distances);
    EXPECT_EQ(numbers, c.sorted);
    for (size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(clusters[i], numbers[i] + 100);
      EXPECT_EQ(distances[i], static_cast<float>(numbers[i]) / 4);
    }
  }
}

// Chosen variables with their labels, in both precisions: B with labels
// without long labels, G with a long name and long labels, C whose labels
// are E's.  The new file's tables agree with its blocks (the label readers
// find every label and long label of the input variable) and with the new
// numbering.
TEST_F(SaveMembersTest, ChosenVariablesCarryTheirLabelsRenumbered) {
  const std::vector<std::vector<double>> data = {{1, 1}, {1.2, 2}, {8, 1}, {8.5, 2}, {1.1, 1}, {8.2, 2}};
  struct Case {
    std::string list;
    std::vector<int16_t> chosen;  // as saved
    int16_t records;
    std::string value_label_offsets, long_label_offsets;  // of the dump
  };
  const Case cases[] = {
      {"7 2",
       {2, 7},
       8,
       "  V1 0\n  V2 28\n  V3 0\n  V4 0\n  V5 0\n",
       "  V1 0\n  V2 0\n  V3 23\n  V4 23\n  V5 23\n  end 23\n"},
      {"3 7",
       {3, 7},
       8,
       "  V1 0\n  V2 28\n  V3 0\n  V4 0\n  V5 0\n",
       "  V1 0\n  V2 30\n  V3 53\n  V4 53\n  V5 53\n  end 53\n"},
      {"2", {2}, 7, "  V1 0\n  V2 0\n  V3 0\n  V4 0\n", ""},
  };
  for (const std::string precision : {"", "--double"}) {
    make_raw("in", kLabelledData, kLabels, precision);
    const int s = precision.empty() ? 4 : 8;
    const ReadBack input = read_back("in.qex");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.list + " " + precision);
      save_keys("out.qex", &c.list, exists("out.qex"));
      cluster("in.qex", OBJECTS_CASES, 2, 2);
      const ReadBack out = read_back("out.qex");
      const int16_t k = static_cast<int16_t>(c.chosen.size());
      ASSERT_EQ(out.variables, k + 3);
      EXPECT_EQ(out.cases, 6);
      EXPECT_EQ(out.value_size, s);
      EXPECT_EQ(out.records, c.records);
      for (int16_t p = 1; p <= k; ++p) {
        const int16_t v = c.chosen[static_cast<size_t>(p - 1)];
        EXPECT_EQ(out.names[static_cast<size_t>(p - 1)], input.names[static_cast<size_t>(v - 1)]);
        EXPECT_EQ(out.formats[static_cast<size_t>(p - 1)], "6.3");
        EXPECT_EQ(out.missing[static_cast<size_t>(p - 1)], missing_bits(-9999, s));
        ASSERT_EQ(out.labels.count(p), 1u) << "position " << p;
        EXPECT_EQ(out.labels.at(p), input.labels.at(v)) << "position " << p;
      }
      const std::vector<std::string> result_names = {"CASE_NO ", "CLUSTER ", "DISTANCE"};
      const std::vector<std::string> result_formats = {"8.0", "8.0", "8.2"};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.names[static_cast<size_t>(k + i)], result_names[static_cast<size_t>(i)]);
        EXPECT_EQ(out.formats[static_cast<size_t>(k + i)], result_formats[static_cast<size_t>(i)]);
        EXPECT_EQ(out.missing[static_cast<size_t>(k + i)], missing_bits(-9999, s));
        EXPECT_EQ(out.labels.count(k + i + 1), 0u);
      }
      // Only G's long name, under G's new number.
      std::map<int, std::string> long_names;
      if (c.chosen.back() == 7) long_names[k] = "Gee long name";
      EXPECT_EQ(out.long_names, long_names);

      // One case per object, the file's cases in order, generated names.
      std::vector<int> cluster_of;
      for (const SavedCase& row : out.rows)
        cluster_of.push_back(static_cast<int>(row.values[static_cast<size_t>(k + 1)]));
      for (int c6 = 1; c6 <= 6; ++c6) {
        const SavedCase& row = out.rows[static_cast<size_t>(c6 - 1)];
        EXPECT_EQ(row.name, "C_     " + std::to_string(c6));
        EXPECT_EQ(row.values[static_cast<size_t>(k)], c6);
        for (int16_t p = 1; p <= k; ++p)
          EXPECT_EQ(row.values[static_cast<size_t>(p - 1)],
                    input.rows[static_cast<size_t>(c6 - 1)]
                        .values[static_cast<size_t>(c.chosen[static_cast<size_t>(p - 1)] - 1)]);
        EXPECT_NEAR(row.values[static_cast<size_t>(k + 2)], hand_distance(data, cluster_of, c6), 1e-6);
      }
      EXPECT_EQ(cluster_of[0], cluster_of[1]);
      EXPECT_EQ(cluster_of[0], cluster_of[4]);
      EXPECT_EQ(cluster_of[2], cluster_of[3]);
      EXPECT_EQ(cluster_of[2], cluster_of[5]);
      EXPECT_NE(cluster_of[0], cluster_of[2]);

      // The dump reads the same tables.
      const std::string d = dump("out.qex");
      EXPECT_NE(d.find("record 6: value-label counts @"), std::string::npos);
      EXPECT_NE(
          d.find("@" + std::to_string(24 + 2 * c.records + 20 + 80 + (8 + 2 + s) * (k + 3) + 2 * (k + 3)) +
                 "\n" + c.value_label_offsets),
          std::string::npos)
          << d;
      if (!c.long_label_offsets.empty())
        EXPECT_NE(d.find("long-label offsets @" +
                         std::to_string(24 + 2 * c.records + 20 + 80 + (8 + 2 + s) * (k + 3) + 6 * (k + 3)) +
                         "\n" + c.long_label_offsets),
                  std::string::npos)
            << d;
      else
        EXPECT_EQ(d.find("long-label offsets"), std::string::npos) << d;
      EXPECT_EQ(d.find("labels of V"), std::string::npos) << d;
      if (c.chosen.back() == 7) {
        EXPECT_NE(d.find(" V" + std::to_string(k) + " \"Gee long name\"\n"), std::string::npos) << d;
        EXPECT_NE(d.find("\"g-one   \" long @"), std::string::npos) << d;
      }
      EXPECT_NE(d.find("  case 1 @" + std::to_string(512) + " \"C_     1\""), std::string::npos) << d;
    }
  }
}

// Input case names are carried over; without them the cases are named "C_"
// and the number; clustered variables are named by the variable, the file
// has only the three result variables and no label areas.
TEST_F(SaveMembersTest, CaseNamesOfEachKind) {
  make_raw("named", "N,A,B\nann,1,1\nbob,1.2,2\ncyd,8,1\ndan,8.5,2\neve,1.1,1\n", "", "--case-names");
  const std::string list = "1";
  save_keys("out.qex", &list);
  cluster("named.qex", OBJECTS_CASES, 2, 2);
  ReadBack out = read_back("out.qex");
  ASSERT_EQ(out.rows.size(), 5u);
  EXPECT_EQ(out.name_length, 3);
  const std::vector<std::string> names = {"ann", "bob", "cyd", "dan", "eve"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out.rows[i].name, names[i]);

  // Esc at the list ends the save; an empty list saves the names only.
  keys({key('s')});
  type("out2.qex");
  keys({KEY_ENTER, KEY_ENTER, KEY_ESC});
  cluster("named.qex", OBJECTS_CASES, 2, 2);
  EXPECT_FALSE(exists("out2.qex"));
  const std::string none = " ";
  save_keys("out2.qex", &none);
  cluster("named.qex", OBJECTS_CASES, 2, 2);
  out = read_back("out2.qex");
  EXPECT_EQ(out.variables, 3);
  EXPECT_EQ(out.records, 5);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out.rows[i].name, names[i]);

  // Clustered variables from a file with long names and labels.
  make_raw("in", kLabelledData, kLabels);
  save_keys("vars.qex", nullptr);
  cluster("in.qex", OBJECTS_VARIABLES, 2, 3);
  // The data in use keeps its own layout: the flags set or cleared for the
  // new file do not stay behind.
  EXPECT_EQ(DataFileLayout.has_long_names, 1);
  EXPECT_EQ(DataFileLayout.has_value_labels, 1);
  EXPECT_EQ(DataFileLayout.has_long_labels, 1);
  EXPECT_EQ(DataFileLayout.has_case_names, 0);
  EXPECT_EQ(DataFileLayout.case_name_length, 0);
  EXPECT_EQ(Session.variable_count, 8);
  out = read_back("vars.qex");
  EXPECT_EQ(out.variables, 3);
  EXPECT_EQ(out.records, 5);
  EXPECT_EQ(out.names, (std::vector<std::string>{"VARIABLE", "CLUSTER ", "DISTANCE"}));
  EXPECT_TRUE(out.long_names.empty());
  EXPECT_EQ(out.name_length, 8);
  ASSERT_EQ(out.rows.size(), 3u);
  const std::vector<std::string> variables = {"A       ", "B       ", "C       "};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.rows[i].name, variables[i]);
    EXPECT_EQ(out.rows[i].values[0], static_cast<double>(i + 1));
  }
  const std::string d = dump("vars.qex");
  EXPECT_NE(d.find("  long-name area size 0\n  value-label area size 0\n  long-label area size 0\n"
                   "  case-name length 8\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("  case 1 @512 \"A       \" 1 "), std::string::npos) << d;
}

// A list may name 295 of 300 variables, not 296; a variable named twice is
// refused once with its message and the list asked again; 5 3 is saved as 3, 5.
TEST_F(SaveMembersTest, TheListOfSavedVariables) {
  test::RawDataSpec spec;
  for (int c = 1; c <= 4; ++c) {
    std::vector<double> row;
    for (int v = 1; v <= 300; ++v) row.push_back(c * 1000 + v);
    spec.cases.push_back(row);
  }
  spec.cases[1][0] = 1;
  write_file("wide.qex", test::raw_data_file(spec));

  const std::string too_many = "1-296";
  keys({key('s')});
  type("out.qex");
  keys({KEY_ENTER, KEY_ENTER});
  type(too_many);
  keys({KEY_ENTER, KEY_ESC});
  cluster("wide.qex", OBJECTS_CASES, 2, 2);
  EXPECT_TRUE(shown(" TOO MANY  "));
  EXPECT_FALSE(exists("out.qex"));

  const std::string most = "1-295";
  save_keys("out.qex", &most);
  cluster("wide.qex", OBJECTS_CASES, 2, 2);
  ReadBack out = read_back("out.qex");
  EXPECT_EQ(out.variables, 298);
  EXPECT_EQ(out.names[294], "V295    ");
  EXPECT_EQ(out.rows[2].values[294], 3295.0);

  console_->screens.clear();
  keys({key('s')});
  type("out.qex");
  keys({KEY_ENTER, KEY_ENTER, KEY_Y});
  type("5 5");
  keys({KEY_ENTER, KEY_ENTER});  // the message waits for a key
  type("5 3");
  keys({KEY_ENTER, KEY_ENTER});
  cluster("wide.qex", OBJECTS_CASES, 2, 2);
  EXPECT_EQ(times_shown(std::string(SAVE_ONCE_ONLY_TEXT)), 1);
  out = read_back("out.qex");
  ASSERT_EQ(out.variables, 5);
  EXPECT_EQ(out.names[0], "V3      ");
  EXPECT_EQ(out.names[1], "V5      ");
  EXPECT_EQ(out.rows[3].values[0], 4003.0);
  EXPECT_EQ(out.rows[3].values[1], 4005.0);
  EXPECT_TRUE(shown("Cluster identifiers & distances saved in: out.qex"));
}

// The input file is refused as target, by its name and by another name of
// the same file; it stays as it was and nothing else is left.
TEST_F(SaveMembersTest, TheInputFileIsRefusedAsTarget) {
  make_raw("in", kLabelledData, kLabels);
  const std::string before = read_file("in.qex");
  ASSERT_EQ(::link(path("in.qex").c_str(), path("alias.qex").c_str()), 0);
  keys({key('s')});
  keys({KEY_ENTER, KEY_ENTER, KEY_Y, KEY_ENTER});  // the proposal is the input's name
  type("alias.qex");
  keys({KEY_ENTER, KEY_ENTER, KEY_Y, KEY_ENTER, KEY_ESC});
  cluster("in.qex", OBJECTS_CASES, 2, 2);
  EXPECT_EQ(times_shown(" Do not overwrite "), 2);
  EXPECT_EQ(read_file("in.qex"), before);
  EXPECT_EQ(other_files({"in.qex", "in.csv", "in_labels.csv", "alias.qex", "mkdata.err"}),
            std::set<std::string>{});
}

// A write that fails half-way (the file size limit reached) leaves the old
// file of the name whole and no temporary; the message of the failed write
// is shown.  Once the limit is gone the save replaces the old file.
TEST_F(SaveMembersTest, AFailedWriteLeavesTheTargetWhole) {
  std::string data = "A,B\n";
  for (int c = 1; c <= 12; ++c) data += std::to_string(c % 2 ? c : 50 + c) + "," + std::to_string(c) + "\n";
  make_raw("in", data, "");
  write_file("old.qex", "old contents");
  const std::string list = "2";
  cluster("in.qex", OBJECTS_CASES, 2, 2);

  save_keys("old.qex", &list, true);
  keys({KEY_ESC});
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 600;  // the header and a few cases
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  show_kmeans_results(KMeansSolution.iterations);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(prompted(" Internal write error "));
  EXPECT_FALSE(shown("Cluster identifiers & distances saved in:"));
  EXPECT_EQ(read_file("old.qex"), "old contents");
  EXPECT_EQ(other_files({"in.qex", "in.csv", "old.qex", "mkdata.err"}), std::set<std::string>{});

  save_keys("old.qex", &list, true);
  keys({KEY_ESC});
  show_kmeans_results(KMeansSolution.iterations);
  EXPECT_EQ(read_back("old.qex").cases, 12);
  EXPECT_EQ(other_files({"in.qex", "in.csv", "old.qex", "mkdata.err"}), std::set<std::string>{});
}

// Under a selection and weights each object takes the input values of its
// own case of the file: H is ten times the case number in every record.
// Case 2 is left out; case 1 weighs 2.5 and stands for three objects, case 4
// weighs 2 and stands for two.
TEST_F(SaveMembersTest, InputValuesComeFromTheObjectsOwnCase) {
  for (const std::string precision : {"", "--double"}) {
    SCOPED_TRACE(precision);
    make_raw("in",
             "A,B,W,H\n1,1,2.5,10\n1.2,2,1,20\n8,1,1,30\n8.5,2,2,40\n1.1,1,1,50\n8.2,2,1,60\n7.9,1,1,70\n",
             "", precision);
    const std::string list = "4";
    save_keys("out.qex", &list, exists("out.qex"));
    test::use_raw_data("in.qex", 2);
    Session.selection_active = 1;
    SelectionCondition.text.assign("V0 # 2");
    SelectionCondition.include = 1;
    int16_t position = 0;
    ASSERT_EQ(compile_condition_text(SelectionCondition, 4, position), 0);
    WeightSpec.on = 1;
    WeightSpec.variable = 3;
    cluster("in.qex", OBJECTS_CASES, 2, 2);
    ASSERT_EQ(KMeansSolution.objects, 9);
    const ReadBack out = read_back("out.qex");
    std::vector<double> numbers;
    for (const SavedCase& row : out.rows) {
      numbers.push_back(row.values[1]);
      EXPECT_EQ(row.values[0], 10 * row.values[1]);
      EXPECT_EQ(row.name, "C_     " + std::to_string(static_cast<int>(row.values[1])));
    }
    EXPECT_EQ(numbers, (std::vector<double>{1, 1, 1, 3, 4, 4, 5, 6, 7}));
  }
}

// The distance saved is the one the members table shows: over every
// dimension, a value of 99999 counting like any other.
TEST_F(SaveMembersTest, DistancesUseEveryDimension) {
  make_raw("in", "A,B\n0,0\n0,1\n99999,0\n99999,2\n", "");
  const std::string list = "1";
  save_keys("out.qex", &list);
  cluster("in.qex", OBJECTS_CASES, 2, 2);
  const ReadBack out = read_back("out.qex");
  ASSERT_EQ(out.rows.size(), 4u);
  const double expected[] = {std::sqrt(0.125), std::sqrt(0.125), std::sqrt(0.5), std::sqrt(0.5)};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.rows[i].values[3], expected[i], 1e-7);
    // The members table's distance of the object of case i + 1.
    const auto* object = std::find(KMeansSolution.object_numbers.begin(),
                                   KMeansSolution.object_numbers.begin() + 4, static_cast<int32_t>(i + 1));
    EXPECT_EQ(static_cast<float>(out.rows[i].values[3]),
              KMeansWork.distances[static_cast<size_t>(object - KMeansSolution.object_numbers.begin())]);
  }
}

}  // namespace
}  // namespace qex
