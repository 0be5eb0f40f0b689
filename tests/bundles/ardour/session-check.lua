-- Runs one product's bundle in Ardour's own session engine (the "None (Dummy)" backend: no sound
-- card, no display). KORVA_PHASE picks what to do; every result is one "key|..." line on stdout
-- for check-in-ardour.sh to compare.
--   render: list the plug-in and its parameters, build a session with a 1 kHz tone at -6 dBFS
--           through it with every parameter at the normalised value KORVA_VALUE and save it.
--   export: open that session and export two seconds of it as WAV into KORVA_EXPORT_DIR.
--   reload: open that session and print the values the plug-in came back with.
--   preset: open that session, save the plug-in's values as a preset, move every value, load
--           the preset, save the plug-in's state at once as a second preset (which must equal
--           the first), then print the values Ardour shows and save the state once more.

local function out(...) print(table.concat({ ... }, "|")) io.stdout:flush() end
local function fail(message) io.stderr:write("ardour check: " .. message .. "\n") os.exit(1) end

ARDOUR.config():set_hide_dummy_backend(false)
if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then fail("no dummy backend") end

local folder, name = os.getenv("KORVA_SESSION_DIR"), "check"
local pluginName = os.getenv("KORVA_PLUGIN_NAME")
local phase = os.getenv("KORVA_PHASE")

local function ourPlugin()
  local route = Session:route_by_name("tone")
  if route:isnil() then fail("the session has no track 'tone'") end
  local proc = route:nth_plugin(1)
  if proc:isnil() or proc:display_name() ~= pluginName then fail("no " .. pluginName .. " on the track") end
  return proc, proc:to_insert():plugin(0)
end

-- name -> parameter index, for every input parameter but the host-side bypass
local function parameters(plugin)
  local list = {}
  for i = 0, plugin:parameter_count() - 1 do
    local ok = false
    local index = plugin:nth_parameter(i, ok)
    if plugin:parameter_is_input(index) then
      local _, t = plugin:get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
      local d = t[2]
      if not d.toggled or plugin:parameter_label(index) ~= "Bypass" then
        list[#list + 1] = { index = index, name = plugin:parameter_label(index), descriptor = d }
      end
    end
  end
  return list
end

local function printValues(key, proc, plugin)
  for _, p in ipairs(parameters(plugin)) do
    out(key, p.name, string.format("%.6f", ARDOUR.LuaAPI.get_processor_param(proc, p.index, false)))
  end
end

if phase == "render" then
  create_session(folder, name, 48000)

  local info = nil
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == ARDOUR.PluginType.VST3 and p.name == pluginName then info = p end
  end
  if info == nil then fail("Ardour's plug-in list has no VST3 '" .. pluginName .. "'") end
  out("plugin", info.name, info.creator, info.category)

  local tracks = Session:new_audio_track(2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front()
  local tone = ARDOUR.LuaAPI.new_luaproc(Session, "SinGen")
  if tone:isnil() then fail("no SinGen tone generator") end
  track:add_processor_by_index(tone, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param(tone, 0, 1000)
  ARDOUR.LuaAPI.set_processor_param(tone, 1, 20 * math.log(0.5, 10))

  local proc = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.VST3, "")
  if proc:isnil() then fail("Ardour could not instantiate the plug-in") end
  track:add_processor_by_index(proc, 1, nil, true)
  local plugin = proc:to_insert():plugin(0)

  for _, p in ipairs(parameters(plugin)) do
    local d = p.descriptor
    out("parameter", p.name, tostring(d.enumeration), tostring(d.integer_step), tostring(d.toggled))
  end

  local value = tonumber(os.getenv("KORVA_VALUE"))
  for _, p in ipairs(parameters(plugin)) do
    ARDOUR.LuaAPI.set_processor_param(proc, p.index, value)
  end
  os.execute("sleep 0.3")
  printValues("set", proc, plugin)

  if Session:save_state("", false, false, false, false, false) ~= 0 then fail("the session was not saved") end
  out("saved")
  close_session()
elseif phase == "export" then
  if load_session(folder, name) == nil then fail("the saved session does not load") end
  local export = Session:simple_export()
  export:set_name("render")
  export:set_folder(os.getenv("KORVA_EXPORT_DIR"))
  export:set_range(0, 2 * 48000)
  if not export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then fail("no WAV export preset") end
  if not export:run_export() then fail("the export failed") end
  out("exported", "render")
  close_session()
elseif phase == "reload" then
  if load_session(folder, name) == nil then fail("the saved session does not load") end
  local proc, plugin = ourPlugin()
  printValues("reloaded", proc, plugin)
  close_session()
elseif phase == "preset" then
  if load_session(folder, name) == nil then fail("the saved session does not load") end
  local proc, plugin = ourPlugin()
  printValues("before", proc, plugin)

  local record = plugin:save_preset("KORVA check")
  if record == nil or record.uri == nil or record.uri == "" then fail("Ardour could not save a preset") end
  out("saved", record.label)
  for _, p in ipairs(parameters(plugin)) do
    ARDOUR.LuaAPI.set_processor_param(proc, p.index, p.descriptor.normal)
  end
  printValues("moved", proc, plugin)
  -- Ardour passes the moves to the plug-in in its next process cycles; let them arrive before the
  -- preset, as they would for a user who moves a control and later picks a preset.
  os.execute("sleep 0.5")

  out("loading")
  if not plugin:load_preset(record) then fail("Ardour could not load the preset") end
  out("loaded")
  local right = plugin:save_preset("KORVA check right after loading")
  if right == nil or right.uri == nil or right.uri == "" then fail("Ardour could not save the preset after loading") end
  -- The plug-in reports the preset's values in the output of its next process call, where Ardour
  -- takes them (Ardour itself reads none back from the load). Wait for that (up to two seconds)
  -- before reading them.
  local function moved()
    for _, p in ipairs(parameters(plugin)) do
      if math.abs(ARDOUR.LuaAPI.get_processor_param(proc, p.index, false) - p.descriptor.normal) > 1e-6 then return false end
    end
    return true
  end
  for _ = 1, 20 do
    if not moved() then break end
    os.execute("sleep 0.1")
  end
  printValues("preset", proc, plugin)

  local again = plugin:save_preset("KORVA check after loading")
  if again == nil or again.uri == nil or again.uri == "" then fail("Ardour could not save the second preset") end
  out("resaved", again.label)
  close_session()
else
  fail("KORVA_PHASE is render, export, reload or preset")
end
