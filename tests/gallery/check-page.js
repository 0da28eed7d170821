"use strict";
// Injected into a copy of the gallery page by its test, first thing in <head>:
// records every error the page raises, waits until each player has read its
// WAV's header and each picture has loaded (or failed), then appends what it
// found to the page as <pre id="gallery-check"> for the dumped DOM.
(function () {
    const problems = [];
    const record = (text) => problems.push(String(text).replace(/\s+/g, " "));

    for (const level of ["error", "warn"]) {
        const original = console[level];
        console[level] = function (...args) {
            record("console." + level + ": " + args.join(" "));
            original.apply(console, args);
        };
    }

    // Capturing, so that failed loads of <img>, <audio> and <link>, which do
    // not bubble, are seen too.
    window.addEventListener("error", (event) => {
        const target = event.target;
        if (target && target !== window && target.tagName)
            record("cannot load <" + target.tagName.toLowerCase() + "> " + (target.currentSrc || target.src || target.href || ""));
        else
            record("script error: " + event.message);
    }, true);
    window.addEventListener("unhandledrejection", (event) => record("unhandled rejection: " + event.reason));

    // Resolves once the element has loaded or failed; a failure may already
    // have happened before the page finished parsing.
    const settle = (element, loadEvent, hasLoaded, hasFailed, describeFailure) => new Promise((resolve) => {
        const finish = () => {
            if (! hasLoaded(element))
                record(describeFailure(element));
            resolve();
        };
        if (hasLoaded(element) || hasFailed(element))
            return finish();
        element.addEventListener(loadEvent, finish, { once: true });
        element.addEventListener("error", finish, { once: true });
    });

    document.addEventListener("DOMContentLoaded", () => {
        const players = [...document.querySelectorAll("audio")];
        const pictures = [...document.querySelectorAll("img")];
        // The page loads pictures lazily; here every one must load.
        pictures.forEach((picture) => { picture.loading = "eager"; });

        const waits = [
            ...players.map((player) => settle(player, "loadedmetadata",
                (p) => p.readyState >= HTMLMediaElement.HAVE_METADATA && Number.isFinite(p.duration) && p.duration > 0,
                (p) => p.error !== null || p.networkState === HTMLMediaElement.NETWORK_NO_SOURCE,
                (p) => "audio " + (p.currentSrc || p.getAttribute("src")) + " is not playable: "
                       + (p.error ? "error " + p.error.code + " " + p.error.message : "no source"))),
            ...pictures.map((picture) => settle(picture, "load",
                (p) => p.complete && p.naturalWidth > 0,
                (p) => p.complete && p.naturalWidth === 0,
                (p) => "image " + (p.currentSrc || p.getAttribute("src")) + " did not load")),
        ];

        Promise.all(waits).then(() => {
            const report = document.createElement("pre");
            report.id = "gallery-check";
            report.textContent = [
                "players " + players.length,
                "pictures " + pictures.length,
                ...players.map((p) => "duration " + (Number.isFinite(p.duration) ? p.duration.toFixed(3) : "none") + " " + p.getAttribute("src")),
                ...pictures.map((p) => "picture " + p.naturalWidth + "x" + p.naturalHeight + " " + p.getAttribute("src")),
                ...problems.map((p) => "problem " + p),
                "done",
            ].join("\n");
            document.body.append(report);
        });
    });
})();
