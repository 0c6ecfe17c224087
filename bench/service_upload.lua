-- wrk: uploads the tafels of one directory in turn, as new tafels, and
-- appends the id and secret of each one stored to a file, to withdraw them.
-- Usage: wrk ... -s service_upload.lua URL/api/tafels -- DIR IDS_FILE
local bodies = {}
local next_body = 1
local ids_file

function init(args)
  local list = io.popen("ls " .. args[1] .. "/*.TT")
  for path in list:lines() do
    local f = io.open(path, "rb")
    bodies[#bodies + 1] = f:read("*a")
    f:close()
  end
  list:close()
  next_body = math.random(#bodies)
  ids_file = args[2]
end

function request()
  local body = bodies[next_body]
  next_body = next_body % #bodies + 1
  return wrk.format("POST", nil, {["Content-Type"] = "text/plain"}, body)
end

function response(status, headers, body)
  if status ~= 201 or not ids_file then return end
  local id = body:match('"id"%s*:%s*"([^"]+)"')
  local secret = body:match('"secret"%s*:%s*"([^"]+)"')
  if id and secret then
    local f = io.open(ids_file, "a")
    f:write(id, "\t", secret, "\n")
    f:close()
  end
end
