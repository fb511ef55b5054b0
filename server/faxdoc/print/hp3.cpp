// The LaserJet III, which takes the IIP's rows at twice the length.
#include "server/faxdoc/print/printer_models.h"

const PrinterModel kLaserJet3 = {.max_row_bytes = 600, .row_out = PackedRowOut};
