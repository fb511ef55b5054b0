#include "platform/pcl/font_store.h"

#include <array>
#include <utility>

#include "platform/pcl/resident_font.h"

namespace pcl {
namespace {

constexpr int kCostOfSelecting = 8;

// How a font misses a request, the weightiest trait first; all zero when it does not.
using Mismatch = std::array<double, 6>;

Mismatch Compare(const FontRequest& font, const FontRequest& request) {
  constexpr double kPitchTolerance = 0.05, kHeightTolerance = 0.25;
  const auto beyond = [](double difference, double tolerance) {
    return std::max(0.0, std::abs(difference) - tolerance);
  };
  const auto differs = [](int a, int b) { return a != b ? 1.0 : 0.0; };
  return {differs(font.proportional, request.proportional),
          request.proportional ? 0 : beyond(font.pitch - request.pitch, kPitchTolerance),
          beyond(font.height - request.height, kHeightTolerance),
          differs(font.style, request.style),
          beyond(font.weight - request.weight, 0),
          differs(BaseTypeface(font.typeface), BaseTypeface(request.typeface))};
}

}  // namespace

FontStore::FontStore(std::string_view typeface_directory, WidthTable widths, Progress& progress)
    : progress_(progress),
      typefaces_(typeface_directory),
      widths_(std::move(widths)),
      downloads_(progress) {}

std::shared_ptr<Font> FontStore::Select(const FontRequest& request) {
  progress_.Work(kCostOfSelecting + downloads_.entries().size() / 8);
  if (auto font = request.id ? downloads_.Find(*request.id) : nullptr) return font;
  if (auto font = NearestDownload(request)) return font;
  return std::make_shared<ResidentFont>(request, typefaces_, widths_, progress_);
}

// The resident fonts come in every size and style, so a download wins only when it fits exactly,
// or has a symbol set that they lack.
std::shared_ptr<SoftFont> FontStore::NearestDownload(const FontRequest& request) {
  std::shared_ptr<SoftFont> best;
  Mismatch least{};
  for (const auto& [id, entry] : downloads_.entries()) {
    if (entry.item->traits().symbol_set != request.symbol_set) continue;
    const Mismatch mismatch = Compare(entry.item->traits(), request);
    if (!best || mismatch < least) {
      best = entry.item;
      least = mismatch;
    }
  }
  return least == Mismatch{} || !IsKnownSymbolSet(request.symbol_set) ? best : nullptr;
}

}  // namespace pcl
