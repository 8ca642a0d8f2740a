#pragma once
// A surface that draws nothing and keeps what is drawn on it: every text
// written, with its height on the surface in points, and the number of
// rectangles filled (each a call of their own, wherever they land), so that
// a test sees what a painting wrote and what it walked.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <cmath>
#include <vector>

namespace vocomet::test {

class RecordingSurface final : public QPaintDevice {
public:
    struct Text {
        QString text;
        double points = 0.0;  // ascent + descent on the surface
    };

    RecordingSurface(int width, int height, int dpi) : m_width(width), m_height(height), m_dpi(dpi) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& Texts() const { return m_engine.texts; }
    long Rectangles() const { return m_engine.rectangles; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        case PdmWidthMM: return static_cast<int>(std::lround(m_width * 25.4 / m_dpi));
        case PdmHeightMM: return static_cast<int>(std::lround(m_height * 25.4 / m_dpi));
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(int dpi) : QPaintEngine(QPaintEngine::AllFeatures), m_dpi(dpi) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRect*, int count) override { rectangles += count; }
        void drawRects(const QRectF*, int count) override { rectangles += count; }
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            texts.push_back({item.text(), (item.ascent() + item.descent()) * 72.0 / m_dpi});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Text> texts;
        long rectangles = 0;

    private:
        int m_dpi;
    };
    int m_width;
    int m_height;
    int m_dpi;
    mutable Engine m_engine{m_dpi};
};

}  // namespace vocomet::test
