#pragma once
// No exception crosses Qt's event loop. Every slot a window connects is wrapped in
// guarded(slot); what it raises goes to HandleUiException, which hands it to the
// application's handler (TApp::HandleException: error level on "Global", the "Error
// Message" box, TExceptionStat cleared). TMorvaneApplication::notify catches what an event
// handler raises the same way. An EAbort is silent, but for a wait for the server the user
// cancelled (ECancelledWork), whose message is shown as information ("Reading the columns of
// table "public"."orders" was cancelled.").
//
//   connect(btnConnect, &QPushButton::clicked, this, guarded([this] { ConnectCommand(); }));
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// The message of an exception: Exception::message(), else what() as UTF-8.
QString ExceptionText(const std::exception& e);

// Handles the exception being handled now (call it inside a catch block). Without an
// application object (tests of single windows) it does what the application would in
// window mode.
void HandleUiException();

// The slot gets the signal's arguments when it takes them, else none (clicked(bool) may
// call a slot without parameters).
template <class F>
auto guarded(F f)
{
    return [f = std::move(f)](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        } catch (...) {
            HandleUiException();
        }
    };
}
