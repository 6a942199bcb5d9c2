// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATAWIDGET_H
#define BRIVON_USAGEDATAWIDGET_H

/**
 * \file UsageDataWidget.h
 * The usage-data page that host programs put in their settings dialogs.
 */

#include "brivon_usr_behavior_export.h"

#include <QWidget>

/**
 * A settings page that shows the person what the recorder keeps about them and
 * lets them control it, built on Qt Widgets only. It has three tabs:
 *
 * - **Recording**: a switch that writes the user's `Recording` key of the
 *   `[behavior]` section of `~/.halvora/tolvane.cfg` (as `brivon-behavior
 *   enable` and `disable` do; it counts for recorders created from then on),
 *   shown disabled with the reason when the system-wide file
 *   `/etc/brivon/usr-behavior.conf` or the environment (`DO_NOT_TRACK`,
 *   `BRIVON_USR_BEHAVIOR_DISABLE`) keeps recording off; what is recorded, in
 *   plain words; the store's directory, size, number of event files and days, and
 *   the limits in force; and "Delete all recorded events", which after a
 *   confirmation removes every event file and day directory of this user's store
 *   (the CommonInfo file only when the person also ticks that) and reports what
 *   it removed. Entries of other users and links in the shared store are left in
 *   place.
 * - **Machine information**: the 25-field common-info record
 *   (UsrBehv_CommonInfo) as a table of keys and values. It is gathered in a
 *   thread of its own, once per process and only while recording is on, since
 *   gathering runs programs; while it runs the host should not make its own first
 *   calls into ComputerInfo.
 * - **Recorded events**: the store's days; for the chosen day its events (time
 *   and name) and the selected event's JSON, read-only and indented.
 *
 * The store is read in threads of the widget's own, so even a store of a hundred
 * thousand files never holds up the host's event loop; the page shows what it is
 * loading meanwhile. Destroying the widget stops its reading. Its texts go
 * through the translation lookup in the context "UsageDataWidget" (the library's
 * catalogue carries them). Use it from the GUI thread.
 *
 * \since 1.1.0
 */
class BRIVON_USR_BEHAVIOR_EXPORT UsageDataWidget : public QWidget
{
    Q_OBJECT
public:
    /**
     * Builds the page and starts reading the store and the switches.
     * \param parent the parent widget, or null for a window of its own
     */
    explicit UsageDataWidget(QWidget *parent = nullptr);
    /** Stops the page's reading of the store and waits for it. */
    ~UsageDataWidget() override;

public Q_SLOTS:
    /** Reads the switches, the limits and the store again. */
    void refresh();

private:
    class Private;
    Private *d;
};

#endif
