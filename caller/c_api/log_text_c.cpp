// A sensor log's text to rows through the shared line reader.
#include <cstdio>

#include "log_line.h"
#include "orvo_caller_c.h"

extern "C" {

int orvo_caller_read_log_text(const char* text, size_t size, double* out, size_t capacity, size_t* rows, char* error,
                              size_t error_size) {
    // Emptied first, so a success leaves "" and not an earlier message.
    if (error != nullptr && error_size > 0) error[0] = '\0';
    const auto failed = [&](int status, const char* message, size_t line) {
        if (error != nullptr && error_size > 0) {
            if (line > 0)
                std::snprintf(error, error_size, "line %zu: %s", line, message);
            else
                std::snprintf(error, error_size, "%s", message);
        }
        return status;
    };
    if (rows != nullptr) *rows = 0;
    // Null text of size 0 passes as an empty text with no rows.
    if (text == nullptr && size > 0) return failed(ORVO_CALLER_BAD_ARGUMENT, "no text", 0);
    orvocall::LogLineReader reader(orvocall::LineColumns::time_first);
    size_t count = 0, line = 0, pos = 0;
    while (pos < size) {
        size_t next = 0;
        const size_t end = orvocall::line_end(text, size, pos, next);
        orvocall::LogLine row;
        // The line number rises for headers and blank lines too, so a message gives the line as an
        // editor counts it.
        const orvocall::LineKind kind = reader.read(text + pos, end - pos, ++line, row);
        pos = next;
        if (kind == orvocall::LineKind::bad) return failed(ORVO_CALLER_BAD_LINE, reader.message(), line);
        if (kind != orvocall::LineKind::row) continue;
        if (out != nullptr && count < capacity) {
            const double values[10] = {row.time,    row.gyro_dps.x, row.gyro_dps.y, row.gyro_dps.z, row.acc_g.x,
                                       row.acc_g.y, row.acc_g.z,    row.mag.x,      row.mag.y,      row.mag.z};
            for (int k = 0; k < 10; ++k) out[10 * count + k] = values[k];
        }
        // Counting goes on past capacity, so after ORVO_CALLER_SMALL_BUFFER *rows tells how many
        // rows the buffer must hold.
        ++count;
        // Stored at each row, so that after a bad line it holds the rows read before it.
        if (rows != nullptr) *rows = count;
    }
    if (out != nullptr && count > capacity) {
        char message[96];
        std::snprintf(message, sizeof message, "the output holds %zu rows, the text has %zu", capacity, count);
        return failed(ORVO_CALLER_SMALL_BUFFER, message, 0);
    }
    return ORVO_CALLER_OK;
}

}  // extern "C"
