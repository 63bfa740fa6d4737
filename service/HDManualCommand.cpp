/*
 * Sends one erase or select request on the history line and reports to the history pane, in green
 * or red, whether a reply came.
 */
#include "HDManualCommand.h"

#include "ServiceHost.h"

void HDManualCommand(ServiceHost &host, HDLine &line, int item, uint8_t app) {
  const std::vector<uint8_t> request = item == 0   ? HDRequest({kHDErase, app})
                                       : item == 1 ? HDRequest({kHDErase, 0xFF})
                                                   : HDRequest({kHDSelectApp, app});
  if (!HDFrameSend(line, request))
    return;
  // any() needs only a valid frame with data; neither the command nor the reply code is checked.
  if (HDReplyRead(line).any())
    host.serviceReport(MsgPane::HDInfo,
                       ServiceText(host, "手动命令执行成功!", "Manual command execution successfully!"),
                       MsgKind::Green);
  else
    host.serviceReport(MsgPane::HDInfo,
                       ServiceText(host, "手动命令执行失败!", "Manual command execution failed!"),
                       MsgKind::Red);
}
