// Arbitrary terminal input bytes through the key decoder.  The first byte
// chooses the decoder's options; the rest is the input.  The bytes are
// decoded whole, then again in pieces of the lengths that the input's tail
// chooses (as read() may hand them over): a sequence split across reads must
// come out the same.  A third pass lets the escape timeout fall between
// pieces.  After the last timeout nothing may still be pending.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "platform/key_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

bool same_events(const KeyEvents& a, const KeyEvents& b) {
  if (a.keys != b.keys || a.scroll_lock_toggles != b.scroll_lock_toggles || a.mouse.size() != b.mouse.size())
    return false;
  for (size_t i = 0; i < a.mouse.size(); ++i) {
    const MouseReport& x = a.mouse[i];
    const MouseReport& y = b.mouse[i];
    if (x.code != y.code || x.col != y.col || x.row != y.row || x.release != y.release) return false;
  }
  return true;
}

void finish(KeyDecoder& decoder, KeyEvents& out) {
  decoder.timeout(out);
  if (decoder.pending()) fuzz::fault("input is still pending after the escape timeout");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoderOptions options;
  options.verase_is_ctrl_h = (data[0] & 1) != 0;
  options.ctrl_fkeys_as_alt = (data[0] & 2) != 0;
  const std::vector<uint8_t> input(data + 1, data + size);

  KeyEvents whole;
  KeyDecoder one_read(options);
  one_read.feed(input, whole);
  finish(one_read, whole);

  // The piece lengths come from the input's bytes, read from the end.
  FuzzedDataProvider lengths(input.data(), input.size());
  KeyEvents pieces;
  KeyDecoder many_reads(options);
  size_t at = 0;
  while (at < input.size()) {
    const size_t n = std::min(input.size() - at, lengths.ConsumeIntegralInRange<size_t>(1, 8));
    many_reads.feed(std::span(input).subspan(at, n), pieces);
    at += n;
  }
  finish(many_reads, pieces);
  if (!same_events(whole, pieces)) fuzz::fault("the keys depend on how the input was split into reads");

  FuzzedDataProvider timing(input.data(), input.size());
  KeyEvents timed;
  KeyDecoder with_timeouts(options);
  at = 0;
  while (at < input.size()) {
    const size_t n = std::min(input.size() - at, timing.ConsumeIntegralInRange<size_t>(1, 8));
    with_timeouts.feed(std::span(input).subspan(at, n), timed);
    if (timing.ConsumeBool() && with_timeouts.pending()) with_timeouts.timeout(timed);
    at += n;
  }
  finish(with_timeouts, timed);
  return 0;
}
