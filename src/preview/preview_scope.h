#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

/// The live preview's scope and peak meter: a few periods of what is being heard, and beside
/// them the loudest sample of the last moments, red while sums wrap around.
class PreviewScope : public QWidget {
    Q_OBJECT
public:
    explicit PreviewScope(QWidget* parent = nullptr);

    /// Shows `points` (16-bit sample values), a peak of `peakPercent` % of full scale, red when
    /// `wrapped`.
    void display(std::vector<std::int16_t> points, int peakPercent, bool wrapped);
    int peakPercent() const { return peak_; }
    bool wrapped() const { return wrapped_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::int16_t> points_;
    int peak_ = 0;
    bool wrapped_ = false;
};
