#pragma once
// A control's widget: the Qt widget that draws one control object and hands
// the user's actions back to it. Every change the control reports is shown
// from the control's own state, so the widget holds nothing of its own.

#include <QWidget>

#include "Fonts.h"
#include "platform/Dialog.h"

namespace platform::qt {

template <class Widget, class View = ControlView>
class ControlWidget : public Widget, public View {
public:
    ControlWidget(CWnd& control, QWidget* parent) : Widget(parent), m_control(&control) {}

    void Changed(Change what) override
    {
        switch (what) {
        case Change::Text:
            ShowText();
            break;
        case Change::Enabled:
            this->setEnabled(m_control->IsWindowEnabled() != FALSE);
            break;
        case Change::Visible:
            this->setVisible(m_control->IsWindowVisible() != FALSE);
            break;
        case Change::Font:
            this->setFont(ToQFont(m_control->GetFont()));
            break;
        case Change::Value:
            ShowValue();
            break;
        case Change::Layout:
            ShowLayout();
            break;
        }
    }

    void Rebind(CWnd& control) override
    {
        m_control = &control;
        ShowAll();
    }

    void ShowAll()
    {
        for (Change what :
            {Change::Font, Change::Layout, Change::Text, Change::Value, Change::Enabled, Change::Visible})
            Changed(what);
    }

protected:
    virtual void ShowText() {}
    virtual void ShowValue() {}
    virtual void ShowLayout() {}

    CWnd& Control() const { return *m_control; }
    template <class T>
    T& ControlAs() const
    {
        return static_cast<T&>(*m_control);
    }
    CDialog& Dialog() const { return static_cast<CDialog&>(*m_control->GetParent()); }

private:
    CWnd* m_control;
};

} // namespace platform::qt
