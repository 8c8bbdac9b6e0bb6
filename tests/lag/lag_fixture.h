#pragma once
// The headless console with a window pool, and a data file of a series X and
// a response Y (and a weight W) opened as the data in use, as the lag
// module's start panel leaves it: Y the dependent and X the independent
// variable, their missing-data codes taken from the file.
#include <cstdint>
#include <string>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "modules/lag/lag_spec.h"
#include "services/case_weight.h"
#include "services/weighted_cases.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/mkdata_tool.h"
#include "tests/support/raw_data_in_use.h"

namespace qex::test {

class LagTest : public HeadlessTest {
 protected:
  static constexpr uint32_t POOL_END = 0x40000;

  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.panel_cursor_row = 12;
    init_window_pool(POOL_END);
    reset_lag_records();
    WeightSpec.on = 0;
    WeightSpec.variable = 0;
  }

  // rows: CSV lines "x,y" or "x,y,w"; -9999 is missing.
  void open_series(const std::string& rows, bool weighted = false, bool doubles = false) {
    make_raw_with_mkdata("lagdata", std::string(weighted ? "X,Y,W\n" : "X,Y\n") + rows, "",
                         doubles ? "--double" : "");
    ASSERT_EQ(open_raw_data_in_use("lagdata.qex", records_), 0);
    const int size = doubles ? 8 : 4;
    LagArrays.variables = {2, 1};
    LagArrays.missing = {missing_code_bits(records_.bytes[4], 2, size),
                         missing_code_bits(records_.bytes[4], 1, size)};
    WeightSpec.on = weighted ? 1 : 0;
    WeightSpec.variable = weighted ? 3 : 0;
  }

  void set_model(int16_t method, int16_t lag, int16_t order = 0) {
    LagSpec.method = method;
    LagSpec.lag_length = lag;
    LagSpec.polynomial_order = order;
    LagSpec.selected_count = 2;
  }

  HeaderRecordStore records_;
};

}  // namespace qex::test
